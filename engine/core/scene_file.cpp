// The scene and template file loader; see scene_file.h for the format.
#include "engine/core/scene_file.h"

#include <algorithm>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

using nlohmann::json;

// Objects nested in objects (children and template instances together) deeper than this are
// refused: no course comes near it, and the loader must not run out of stack on a hostile file.
constexpr int MAX_OBJECT_DEPTH = 64;

// Keys that build accepts on an object node, for plain objects and template instances alike. A key
// newly read in applyObjectKeys must also be listed here, or build rejects it before it is read.
const std::set<std::string, std::less<>> OBJECT_KEYS = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children",
    "template"};

// Counts one level of object nesting for as long as it lives.
class DepthGuard {
 public:
  // Holds a reference to the loader's counter, so the level is given back on a normal return and
  // also when fail throws through build.
  explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& m_depth;
};

// One load: the objects built so far, the references waiting for them, and where in the file
// the reader is, for messages.
class Loader final : public FieldContext {
 public:
  Loader(Scene& scene, std::string fileName) : m_scene(scene), m_file(std::move(fileName)) {}

  // Removes what a failed load had built; none of it was ever live, so no hook runs.
  void discardBuilt() {
    std::vector<GameObject*> roots;
    // m_built also lists children, so only the objects without a parent are handed over. This
    // relies on the loader building trees unattached to the rest of the scene: instantiate sets
    // the outer parent only after loading has succeeded.
    for (GameObject* object : m_built)
      if (!object->transform().parent()) roots.push_back(object);
    m_scene.discardDormant(roots);
  }

  // Must come before buildInScope: build and deferReference use m_scopes.back(), which needs an
  // entry on the stack.
  void beginSceneScope() { m_scopes.push_back({}); }
  GameObject& buildInScope(std::shared_ptr<const json> node) {
    return build(std::move(node), nullptr, "", "");
  }
  void endSceneScope() { m_scopes.pop_back(); }

  void resolveReferences() {
    for (Deferred& deferred : m_deferred) {
      // The reader has long moved on when references are resolved, so the place where the
      // reference was written is put back. A failure then names that object, component and field.
      m_objectPath = deferred.objectPath;
      m_component = deferred.component;
      m_field = deferred.field;
      GameObject* target = resolve(deferred.scope, deferred.path);
      if (!target) fail("no object '" + deferred.path + "'");
      // The loader is passed on so that assign can itself fail with the same place in the message.
      // It must not defer another reference, because m_deferred is being walked and a push_back
      // could move its elements.
      deferred.assign(*target, *this);
    }
    m_deferred.clear();
  }

  // Joins the parts of the place that are set and leaves out the empty ones, as in "file: object
  // 'Canvas/Panel': component 'X': field 'y': problem". The code around it must therefore keep
  // m_objectPath, m_component and m_field current. Callers rely on it not returning, for example
  // when they dereference a pointer just checked for null.
  [[noreturn]] void fail(const std::string& problem) override {
    std::string message = m_file;
    if (!m_objectPath.empty()) message += ": object '" + m_objectPath + "'";
    if (!m_component.empty()) message += ": component '" + m_component + "'";
    if (!m_field.empty()) message += ": field '" + m_field + "'";
    throw ContentError(message + ": " + problem);
  }

  void deferReference(std::string path,
                      std::function<void(GameObject&, FieldContext&)> assign) override {
    // The scope is copied, not referred to, because a template's entry is popped from m_scopes
    // before references are resolved.
    m_deferred.push_back({m_scopes.back(), std::move(path), std::move(assign), m_objectPath,
                          m_component, m_field});
  }

 private:
  // Roots of the file (or template) a path may start from, under their names in the file.
  using Scope = std::vector<std::pair<std::string, GameObject*>>;

  // A reference read from the file but not yet looked up, with the scope its path starts from and
  // the place to name if it fails.
  struct Deferred {
    Scope scope;
    std::string path;
    std::function<void(GameObject&, FieldContext&)> assign;
    std::string objectPath, component, field;
  };

  // Splits off the first name and matches it against the scope's roots: "Canvas/Panel/Start" looks
  // for a root "Canvas" and then for "Panel/Start" below it. If several roots share the name, the
  // next one is tried when the rest of the path is not found. The names compared are those in the
  // file, so a template's inner paths still work when its instance has been renamed.
  GameObject* resolve(const Scope& scope, const std::string& path) {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const auto& [name, root] : scope) {
      if (name != head) continue;
      if (slash == std::string::npos) return root;
      if (Transform* found = root->transform().find(path.substr(slash + 1)))
        return &found->gameObject();
    }
    return m_scene.findByPath(path);
  }

  // Builds one object and, by recursion, its children. A node with a "template" key goes to
  // buildTemplateInstance, which calls back here with the template's root node. The new object
  // stays dormant; load and instantiate bring it to life later.
  GameObject& build(std::shared_ptr<const json> holder, Transform* parent,
                    const std::string& parentPath, const std::string& nameSuffix) {
    const json& node = *holder;
    m_component.clear();
    m_field.clear();
    // A template instance takes two levels, one for its own node and one for the template's root.
    // The count includes the current object, so level 64 is accepted and level 65 is refused.
    const DepthGuard depth(m_depth);
    if (m_depth > MAX_OBJECT_DEPTH) {
      // This object's name has not been read yet, so the message points at its parent.
      m_objectPath = parentPath;
      fail("objects nested deeper than " + std::to_string(MAX_OBJECT_DEPTH) + " levels");
    }
    if (!node.is_object()) {
      m_objectPath = parentPath;
      fail("an object must be a JSON object");
    }
    // The name is needed early, for the path in messages. One that is not a string falls back to
    // "GameObject" here and reaches the string codec later, in applyObjectKeys.
    const std::string fileName = node.contains("name") && node["name"].is_string()
                                     ? node["name"].get<std::string>()
                                     : std::string("GameObject");
    m_objectPath = parentPath.empty() ? fileName : parentPath + "/" + fileName;
    for (const auto& [key, value] : node.items())
      if (!OBJECT_KEYS.contains(key)) fail("unknown key '" + key + "'");

    if (node.contains("template")) return buildTemplateInstance(node, parent, nameSuffix);

    GameObject& object = m_scene.createDormant(fileName + nameSuffix, parent);
    m_built.push_back(&object);
    SceneFile::setSource(object, holder, m_file);
    // Registers a root for reference paths: either an object without a parent, or the first object
    // of a template placed under one. It has to happen before components and children are read.
    // Components copy the scope when they defer a reference, and with the scope still empty the
    // first child would be taken for a root.
    if (parent == nullptr || m_scopes.back().empty()) m_scopes.back().push_back({fileName, &object});
    applyObjectKeys(node, object);

    // Building children overwrites m_objectPath, so this object's path is kept as their prefix and
    // put back before returning. With "Canvas/Panel" here, a child "Start" gets
    // "Canvas/Panel/Start".
    const std::string path = m_objectPath;
    if (node.contains("components")) {
      const json& components = node["components"];
      if (!components.is_array()) fail("'components' must be an array");
      for (const json& component : components) buildComponent(component, object);
    }
    if (node.contains("children")) {
      const json& children = node["children"];
      m_objectPath = path;
      m_component.clear();
      m_field.clear();
      if (!children.is_array()) fail("'children' must be an array");
      // The pointer passed down points at the child but shares ownership with the holder. The node
      // that setSource stores thus keeps the whole JSON document alive.
      for (const json& child : children)
        build(std::shared_ptr<const json>(holder, &child), &object.transform(), path, "");
    }
    m_objectPath = path;
    return object;
  }

  GameObject& buildTemplateInstance(const json& node, Transform* parent,
                                    const std::string& nameSuffix) {
    m_field = "template";
    if (!node["template"].is_string()) fail("expected a template path string");
    const std::string templatePath = node["template"].get<std::string>();
    // m_templates holds only the templates still open, so using one twice side by side is fine,
    // while a cycle is refused. If A contains B and B contains A, the message shows A -> B -> A.
    if (std::find(m_templates.begin(), m_templates.end(), templatePath) != m_templates.end()) {
      std::string chain;
      for (const std::string& open : m_templates) chain += open + " -> ";
      fail("template '" + templatePath + "' contains itself (" + chain + templatePath + ")");
    }
    auto templateNode = m_scene.runtime().resources().templateNode(templatePath);
    if (!templateNode) fail("no template '" + templatePath + "'");
    m_field.clear();

    // Messages from inside the template name the template's file and paths from its root, so the
    // outer place is saved and put back after the build.
    const std::string outerFile = m_file;
    const std::string outerPath = m_objectPath;
    m_file = "resources/" + templatePath + ".json";
    // A fresh scope makes paths inside the template start at the template's own root, not at the
    // roots of the outer file.
    m_scopes.push_back({});
    m_templates.push_back(templatePath);
    GameObject& object = build(templateNode, parent, "", nameSuffix);
    m_templates.pop_back();
    m_scopes.pop_back();
    m_file = outerFile;
    m_objectPath = outerPath;
    m_component.clear();

    // The instance is known in the outer file under the name it has there.
    const std::string name = node.contains("name") && node["name"].is_string()
                                 ? node["name"].get<std::string>()
                                 : object.name();
    if (parent == nullptr || m_scopes.back().empty()) m_scopes.back().push_back({name, &object});
    // Runs after the template's root has applied its own keys, so the values given on the instance
    // win and absent keys leave the template's values alone.
    applyObjectKeys(node, object);
    return object;
  }

  void applyObjectKeys(const json& node, GameObject& object) {
    // Reads one optional key and returns false, leaving `out` untouched, when it is absent.
    // m_field is set only during the read, so checks made afterwards, such as those for tag and
    // layer, have to set it again before failing.
    auto read = [&](const char* key, auto& out) {
      if (!node.contains(key)) return false;
      m_field = key;
      FieldCodec<std::decay_t<decltype(out)>>::read(node[key], out, *this);
      m_field.clear();
      return true;
    };
    std::string name;
    if (read("name", name)) object.setName(name);
    std::string tag;
    if (read("tag", tag)) {
      if (!isKnownTag(tag)) {
        m_field = "tag";
        fail("unknown tag '" + tag + "'");
      }
      object.setTag(tag);
    }
    std::string layer;
    if (read("layer", layer)) {
      const int index = layerIndex(layer);
      if (index < 0) {
        m_field = "layer";
        fail("unknown layer '" + layer + "'");
      }
      object.setLayer(index);
    }
    bool active = true;
    if (read("active", active)) object.setActive(active);
    glm::vec3 position(0.0f);
    if (read("position", position)) object.transform().setLocalPosition(position);
    glm::quat rotation(1, 0, 0, 0);
    if (read("rotation", rotation)) object.transform().setLocalRotation(rotation);
    if (node.contains("scale")) {
      glm::vec3 scale(1.0f);
      // A single number scales the three axes alike: 2 becomes (2, 2, 2). This branch bypasses
      // `read`, so it sets m_field itself.
      if (node["scale"].is_number()) {
        m_field = "scale";
        scale = glm::vec3(static_cast<float>(
            checkedFloat(node["scale"], static_cast<double>(std::numeric_limits<float>::max()), *this)));
        m_field.clear();
      } else {
        read("scale", scale);
      }
      object.transform().setLocalScale(scale);
    }
  }

  void buildComponent(const json& node, GameObject& object) {
    m_component.clear();
    m_field.clear();
    if (!node.is_object()) fail("a component must be a JSON object");
    if (!node.contains("type") || !node["type"].is_string()) fail("a component needs a \"type\"");
    const std::string typeName = node["type"].get<std::string>();
    const ComponentType* type = ComponentRegistry::instance().find(typeName);
    if (!type) fail("unknown component type '" + typeName + "'");
    m_component = typeName;

    // The fields are filled in before the component is attached. If one fails, the unique_ptr
    // destroys the component and the object never receives it.
    std::unique_ptr<Component> component = type->create();
    bool enabled = true;
    for (const auto& [key, value] : node.items()) {
      if (key == "type") continue;
      m_field = key;
      if (key == "enabled") {
        FieldCodec<bool>::read(value, enabled, *this);
        continue;
      }
      // The key is already in m_field, so the short message still names the unknown field.
      const FieldBinding* binding = type->findField(key);
      if (!binding) fail("unknown field");
      binding->read(*component, value, *this);
    }
    m_field.clear();
    Component& attached = object.attach(std::move(component), type);
    attached.setEnabled(enabled);  // the object is dormant: no hook runs yet
    m_component.clear();
  }

  Scene& m_scene;
  std::string m_file;
  // The place named by fail; an empty string means that part does not apply at the moment.
  std::string m_objectPath, m_component, m_field;
  // One entry for the file and one for each template being built; the last is the scope of the
  // object being read.
  std::vector<Scope> m_scopes;
  std::vector<Deferred> m_deferred;
  std::vector<GameObject*> m_built;
  std::vector<std::string> m_templates;  // the templates being built, outermost first
  int m_depth = 0;                       // objects open in build()
};

}  // namespace

std::vector<GameObject*> SceneFile::load(Scene& scene, std::shared_ptr<const json> document,
                                         const std::string& fileName) {
  Loader loader(scene, fileName);
  // These checks come before the try block because nothing has been built yet that would need
  // discarding.
  if (!document->is_object() || !document->contains("objects") ||
      !(*document)["objects"].is_array())
    loader.fail("a scene file needs an \"objects\" array");
  for (const auto& [key, value] : document->items())
    if (key != "objects") loader.fail("unknown key '" + key + "'");

  std::vector<GameObject*> roots;
  loader.beginSceneScope();
  // Loading is all or nothing for content errors: one bad object or reference discards the objects
  // built so far and passes the error on.
  try {
    for (const json& node : (*document)["objects"])
      roots.push_back(&loader.buildInScope(std::shared_ptr<const json>(document, &node)));
    // References may point at any object of the file, so they resolve once all exist.
    loader.resolveReferences();
  } catch (const ContentError&) {
    loader.discardBuilt();
    throw;
  }
  loader.endSceneScope();
  // Objects come to life only after the whole file is built and its references are resolved, so no
  // hook sees a half-loaded file.
  for (GameObject* root : roots) scene.bringToLife(*root);
  return roots;
}

GameObject& SceneFile::instantiate(Scene& scene, std::shared_ptr<const json> objectNode,
                                   const std::string& fileName, Transform* parent,
                                   std::optional<SpawnPose> worldPose, const std::string& nameSuffix) {
  Loader loader(scene, fileName);
  GameObject* root = nullptr;
  loader.beginSceneScope();
  try {
    root = &loader.buildInScope(std::move(objectNode));
    loader.resolveReferences();
  } catch (const ContentError&) {
    loader.discardBuilt();
    throw;
  }
  loader.endSceneScope();
  // buildInScope passes an empty suffix, so it is added once, here: "Ball" with "(2)" becomes
  // "Ball(2)".
  if (!nameSuffix.empty()) root->setName(root->name() + nameSuffix);
  // The parent is set first, keeping the local values from the file. The world pose must follow,
  // since it is converted to local values through that parent. Bringing the object to life comes
  // last, so it starts in its final place.
  if (parent) root->transform().setParent(parent, false);
  if (worldPose) root->transform().setPositionAndRotation(worldPose->position, worldPose->rotation);
  scene.bringToLife(*root);
  return *root;
}

std::shared_ptr<const json> SceneFile::sourceNode(const GameObject& object) {
  return object.m_sourceNode;
}

const std::string& SceneFile::sourceFile(const GameObject& object) { return object.m_sourceFile; }

}  // namespace engine

namespace engine {
// Called from build for plain nodes only, so a template instance records the template's root node
// and file, not the instance's node with its overrides.
void SceneFile::setSource(GameObject& object, std::shared_ptr<const json> node,
                          const std::string& file) {
  object.m_sourceNode = std::move(node);
  object.m_sourceFile = file;
}
}  // namespace engine
