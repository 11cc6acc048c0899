// Builds scene objects from scene and template files.
//
// A scene file is {"objects": [object, ...]}; a template file is one object. An object:
//   { "name": "Ball", "tag": "Player", "layer": "Default", "active": true,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z] or s,
//     "components": [ { "type": "BallScript", "enabled": true, "<field>": value, ... } ],
//     "children": [ object, ... ] }
// or an instance of a template: { "template": "Offline/Flag", "name": ..., "position": ...,
// "rotation": ..., "scale": ..., "active": ... } (the keys given override the template's).
// Every key is optional except "type" on a component. References to other objects are paths
// of names from one of the file's root objects ("Canvas/Panel/Start"); inside a template, from
// the template's root. A reference that is not found there is looked up in the scene.
// Anything else — bad JSON, an unknown key, component type or field, a value of the wrong
// type, a missing referenced object — throws ContentError naming the file, object and field.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;
class Scene;
class Transform;

struct SpawnPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class SceneFile {
 public:
  // Adds the objects of a scene document to the scene and brings them to life.
  static std::vector<GameObject*> load(Scene& scene, std::shared_ptr<const nlohmann::json> document,
                                       const std::string& fileName);
  // Adds one object tree (a template's root, or the node a scene object was built from),
  // optionally at a world pose, and brings it to life.
  static GameObject& instantiate(Scene& scene, std::shared_ptr<const nlohmann::json> objectNode,
                                 const std::string& fileName, Transform* parent,
                                 std::optional<SpawnPose> worldPose, const std::string& nameSuffix);
  // The node and file an object was built from, when it was built from one.
  static std::shared_ptr<const nlohmann::json> sourceNode(const GameObject& object);
  static const std::string& sourceFile(const GameObject& object);
  static void setSource(GameObject& object, std::shared_ptr<const nlohmann::json> node,
                        const std::string& file);
};

}  // namespace engine
