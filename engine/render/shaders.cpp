// GLSL sources; see shaders.h. Only GLSL ES 3.00 features: layout locations on vertex inputs
// and the fragment output, gl_VertexID, texture(), no geometry or tessellation stages.
#include "engine/render/shaders.h"

namespace engine::detail::shaders {

std::string versioned(const char* body, Dialect dialect, const std::string& defines) {
  if (dialect == Dialect::Es) {
    return std::string("#version 300 es\nprecision highp float;\nprecision highp int;\n") + defines + body;
  }
  return std::string("#version 330 core\n") + defines + body;
}

std::string surfaceDefines(unsigned features) {
  std::string defines;
  if ((features & SurfaceFeatures::TEXTURED) != 0) defines += "#define TEXTURED\n";
  if ((features & SurfaceFeatures::STRIPES) != 0) defines += "#define STRIPES\n";
  if ((features & SurfaceFeatures::SPECULAR) != 0) defines += "#define SPECULAR\n";
  if ((features & SurfaceFeatures::SHADOWED) != 0) defines += "#define SHADOWED\n";
  return defines;
}

// Diffuse and ambient light are computed per vertex (exact for flat faces under a directional
// light, and the course is mostly flat faces), which keeps the per-pixel work small on
// software rasterisers; highlights and fog are per pixel.
// Diffuse and ambient light are computed per vertex (exact for flat faces under a directional
// light, and the course is mostly flat faces), which keeps the per-pixel work small on
// software rasterisers; highlights and fog are per pixel. The program is built in variants
// (see SurfaceFeatures): a software rasteriser runs both sides of a branch, so work a batch
// does not need is left out of its program rather than skipped at run time.
const char* const SURFACE_VERTEX = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec3 i_normal0;
layout(location = 8) in vec3 i_normal1;
layout(location = 9) in vec3 i_normal2;
layout(location = 10) in vec4 i_color;
layout(location = 11) in vec4 i_params;
uniform mat4 u_viewProj;
uniform vec3 u_toLight;      // unit vector toward the light
uniform vec3 u_lightColor;   // colour times intensity
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;
uniform vec3 u_cameraForward;
uniform vec2 u_fog;          // start and end distance; no fog when end <= start
flat out vec4 v_color;
out vec3 v_light;
out float v_fog;             // 0 before the fog's start, 1 at its end (depth is affine, so exact)
#ifdef SPECULAR
out vec3 v_worldPos;
#endif
#ifdef TEXTURED
out vec2 v_uv;
#endif
#ifdef SPECULAR
out vec3 v_normal;
flat out vec2 v_specular;  // strength (0 where the face looks away from the sun), shininess / ln 2
#endif
#ifdef STRIPES
out vec2 v_stripe;             // across the mowing bands and up the terraces, one per unit
flat out vec2 v_stripeWeight;  // how strongly the face shows bands (level) and terraces (slope)
#endif
#ifdef SHADOWED
uniform mat4 u_shadowMatrix;  // world to the sun's shadow map: xy its texture, z its depth
out vec3 v_shadowCoord;
out float v_ambientShare;     // the share of v_light that is not sunlight (what a shadow keeps)
#endif
const float WRAP = 0.2;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
#ifdef SPECULAR
  v_worldPos = world.xyz;
#endif
  float depth = dot(world.xyz - u_cameraPos, u_cameraForward);
  v_fog = u_fog.y > u_fog.x ? (depth - u_fog.x) / (u_fog.y - u_fog.x) : 0.0;
  vec3 n = normalize(mat3(i_normal0, i_normal1, i_normal2) * a_normal);
  v_color = i_color;
  bool lit = i_params.x > 0.5;
#ifdef TEXTURED
  v_uv = a_uv;
#endif
#ifdef STRIPES
  // Level lawn (within 5 degrees) is mown in stripes along Z (bands 0.625 across X). A slope
  // shows terraces of equal height, 4 cm apart, so how steep it is and which way it falls can
  // be read from how close they lie. Both coordinates are linear in the world position, so
  // they interpolate exactly, and the face's kind is decided here once, not at every pixel.
  v_stripe = vec2(world.x * 0.8 + 0.25, world.y * 25.0);
  float up = lit ? n.y : 0.0;
  float level = step(0.996, up);
  v_stripeWeight = vec2(0.06 * level, 0.07 * (step(0.3, up) - level));
#endif
#ifdef SPECULAR
  v_normal = n;
  v_specular = lit ? vec2(dot(n, u_toLight) > 0.0 ? i_params.y : 0.0, max(i_params.z, 1.0) * 1.442695) : vec2(0.0);
#endif
  if (lit) {
    float diffuse = clamp((dot(n, u_toLight) + WRAP) / (1.0 + WRAP), 0.0, 1.0);
    // Ambient light comes a little more from the sky than from the ground.
    vec3 ambient = u_ambient * (1.0 + 0.15 * n.y);
    v_light = ambient + u_lightColor * diffuse;
#ifdef SHADOWED
    v_ambientShare = dot(ambient, vec3(1.0)) / max(dot(v_light, vec3(1.0)), 0.0001);
#endif
  } else {
    v_light = vec3(1.0);
#ifdef SHADOWED
    v_ambientShare = 1.0;
#endif
  }
#ifdef SHADOWED
  v_shadowCoord = (u_shadowMatrix * world).xyz;
#endif
  gl_Position = u_viewProj * world;
}
)";

const char* const SURFACE_FRAGMENT = R"(
flat in vec4 v_color;
in vec3 v_light;
in float v_fog;
uniform vec3 u_fogColor;
#ifdef SPECULAR
in vec3 v_worldPos;
#endif
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#elif defined(STRIPES)
uniform vec4 u_textureMean;
#endif
#ifdef SPECULAR
in vec3 v_normal;
flat in vec2 v_specular;
uniform vec3 u_cameraPos;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
#endif
#ifdef STRIPES
in vec2 v_stripe;
flat in vec2 v_stripeWeight;
#endif
#ifdef SHADOWED
in vec3 v_shadowCoord;
in float v_ambientShare;
uniform highp sampler2DShadow u_shadowMap;
#endif
layout(location = 0) out vec4 o_color;
void main() {
#ifdef TEXTURED
  vec4 base = texture(u_texture, v_uv) * v_color;
#elif defined(STRIPES)
  vec4 base = u_textureMean * v_color;  // a lawn without its texture: the texture's average
#else
  vec4 base = v_color;
#endif
  vec3 colour = base.rgb * v_light;
#ifdef STRIPES
  // Mowing bands and terraces (see the vertex stage); terraces fade where they would lie
  // closer than a few pixels.
  float band = fract(v_stripe.x) < 0.5 ? 1.0 : -1.0;
  float terrace = fract(v_stripe.y) < 0.5 ? 1.0 : -1.0;
  float visible = clamp(1.5 - fwidth(v_stripe.y) * 2.0, 0.0, 1.0);
  colour *= 1.0 + v_stripeWeight.x * band + v_stripeWeight.y * visible * terrace;
#endif
#ifdef SPECULAR
  vec3 n = normalize(v_normal);
  vec3 toEye = normalize(u_cameraPos - v_worldPos);
  vec3 h = normalize(u_toLight + toEye);
  // Blinn-Phong's cos^n taken as e^(n (cos - 1)): the same peak and nearly the same falloff
  // where a highlight shows, for one exp2 instead of a pow (a log2 and an exp2 per pixel).
  colour += u_lightColor * v_specular.x * exp2(v_specular.y * (min(dot(n, h), 1.0) - 1.0));
#endif
#ifdef SHADOWED
  // 1 in sunlight, 0 in shadow; the filtered compare softens the map's texel edges.
  // The map covers the ground near the camera; toward its edges the shadows fade out.
  float sun = texture(u_shadowMap, v_shadowCoord);
  vec2 edge = min(v_shadowCoord.xy, 1.0 - v_shadowCoord.xy);
  float reach = clamp(min(edge.x, edge.y) * 10.0, 0.0, 1.0);
  colour *= mix(1.0, mix(v_ambientShare, 1.0, sun), reach);
#endif
  float f = clamp(v_fog, 0.0, 1.0);
  o_color = vec4(mix(colour, u_fogColor, f * f), base.a);
}
)";

// The sky is a coarse grid over the screen whose vertices carry the colour, so the
// per-pixel cost is a plain fill (it matters on software rasterisers). The view ray of a
// screen point is linear in its position, so it is computed from the camera's basis.
const char* const SKY_VERTEX = R"(
uniform vec3 u_right;    // camera right times tan(half horizontal fov)
uniform vec3 u_up;       // camera up times tan(half vertical fov)
uniform vec3 u_forward;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform float u_sunGlow;
out vec3 v_color;
const int COLUMNS = 16;
const int ROWS = 24;
const float GROUND_BELOW = 0.2;  // looking this far down (the sine of the angle), the sky is ground colour
void main() {
  int cell = gl_VertexID / 6;
  int corner = gl_VertexID - cell * 6;
  int cx = cell - (cell / COLUMNS) * COLUMNS;
  int cy = cell / COLUMNS;
  // Two triangles per cell: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
  int dx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
  int dy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
  vec2 p = vec2(float(cx + dx) / float(COLUMNS), float(cy + dy) / float(ROWS)) * 2.0 - 1.0;
  vec3 dir = normalize(u_forward + p.x * u_right + p.y * u_up);
  // A cell whose every corner looks further down than GROUND_BELOW would be all ground
  // colour, which the frame was cleared to: it is left out (placed beyond the far plane), so
  // its pixels cost nothing. Below the horizon the world's own ground covers most of them.
  vec2 cell0 = vec2(float(cx) / float(COLUMNS), float(cy) / float(ROWS)) * 2.0 - 1.0;
  vec2 cell1 = vec2(float(cx + 1) / float(COLUMNS), float(cy + 1) / float(ROWS)) * 2.0 - 1.0;
  float highest = max(max(normalize(u_forward + cell0.x * u_right + cell0.y * u_up).y,
                          normalize(u_forward + cell1.x * u_right + cell0.y * u_up).y),
                      max(normalize(u_forward + cell0.x * u_right + cell1.y * u_up).y,
                          normalize(u_forward + cell1.x * u_right + cell1.y * u_up).y));
  if (highest < -GROUND_BELOW) {
    v_color = u_ground;
    gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    return;
  }
  vec3 colour;
  if (dir.y >= 0.0) {
    float t = 1.0 - dir.y;
    colour = mix(u_zenith, u_horizon, t * t * t);
  } else {
    colour = mix(u_horizon, u_ground, min(-dir.y / GROUND_BELOW, 1.0));
  }
  float s = max(dot(dir, u_toLight), 0.0);
  float s2 = s * s;
  float s8 = s2 * s2 * s2 * s2;
  float s32 = s8 * s8 * s8 * s8;
  colour += u_lightColor * u_sunGlow * (0.3 * s2 * s2 * s2 + 0.7 * s32);
  v_color = colour;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const SKY_FRAGMENT = R"(
in vec3 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// Depth only, from the sun: what casts a shadow. Same instanced inputs as the surfaces.
const char* const SHADOW_VERTEX = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
uniform mat4 u_lightViewProj;
void main() {
  gl_Position = u_lightViewProj * (mat4(i_model0, i_model1, i_model2, i_model3) * vec4(a_position, 1.0));
}
)";

const char* const SHADOW_FRAGMENT = R"(
void main() {}
)";

const char* const TRAIL_VERTEX = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

const char* const TRAIL_FRAGMENT = R"(
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = v_color; }
)";

// The GUI: frame-pixel positions, a texture (the font atlas, read as white with coverage in
// alpha, or an image) times the vertex colour, blended over the finished frame.
const char* const GUI_VERTEX = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

const char* const GUI_FRAGMENT = R"(
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

const char* const GUI_SOLID_FRAGMENT = R"(
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = v_color; }
)";

const char* const FULLSCREEN_VERTEX = R"(
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const GRAYSCALE_FRAGMENT = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform float m_amount;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 c = texture(u_source, v_uv);
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  o_color = vec4(mix(c.rgb, vec3(grey), clamp(m_amount, 0.0, 1.0)), c.a);
}
)";

// The ring: a band from radius m_startRing to m_startRing + m_width around m_center (screen
// fractions, aspect-corrected so it stays round), with edges softened by m_ringBorder. Inside
// the band the image is bent outward a little, as if by a ripple, lifted and tinted with
// m_colorBonus; a faint echo ring follows just inside it.
const char* const RING_FRAGMENT = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform float u_aspect;  // width / height
uniform float m_startRing;
uniform float m_width;
uniform float m_ringBorder;
uniform vec4 m_colorBonus;
uniform vec4 m_center;
layout(location = 0) out vec4 o_color;
float band(float dist, float inner, float width, float soft) {
  float outer = inner + width;
  float rise = smoothstep(inner - soft, inner + soft, dist);
  float fall = 1.0 - smoothstep(outer - soft, outer + soft, dist);
  return clamp(rise * fall, 0.0, 1.0);
}
void main() {
  vec2 centre = vec2(m_center.x, 1.0 - m_center.y);
  vec2 d = v_uv - centre;
  d.x *= u_aspect;
  float dist = length(d);
  float width = max(m_width, 0.0005);
  float soft = max(clamp(m_ringBorder, 0.0, 1.0) * width * 0.5, 0.0008);
  float ring = band(dist, m_startRing, width, soft);
  float echoAt = m_startRing - 2.5 * width;
  float echo = echoAt > 0.0 ? 0.35 * band(dist, echoAt, width * 0.6, soft) : 0.0;
  float wave = sin(clamp((dist - m_startRing) / width, 0.0, 1.0) * 3.14159265);
  vec2 dir = dist > 0.0001 ? d / dist : vec2(0.0);
  vec2 offset = dir * wave * ring * width * 0.25;
  offset.x /= u_aspect;
  vec4 c = texture(u_source, v_uv - offset);
  float glow = ring + echo;
  vec3 colour = c.rgb * (1.0 + 0.35 * glow) + m_colorBonus.rgb * glow * 2.5 + vec3(0.06) * ring;
  o_color = vec4(min(colour, vec3(1.0)), c.a);
}
)";

const std::vector<ProgramSource>& allPrograms() {
  static const std::vector<ProgramSource> programs = [] {
    std::vector<ProgramSource> list;
    for (unsigned features = 0; features < SurfaceFeatures::COUNT; ++features) {
      list.push_back({"surface", SURFACE_VERTEX, SURFACE_FRAGMENT, surfaceDefines(features)});
    }
    list.push_back({"sky", SKY_VERTEX, SKY_FRAGMENT, {}});
    list.push_back({"shadow", SHADOW_VERTEX, SHADOW_FRAGMENT, {}});
    list.push_back({"trail", TRAIL_VERTEX, TRAIL_FRAGMENT, {}});
    list.push_back({"gui", GUI_VERTEX, GUI_FRAGMENT, {}});
    list.push_back({"gui solid", GUI_VERTEX, GUI_SOLID_FRAGMENT, {}});
    list.push_back({"grayscale", FULLSCREEN_VERTEX, GRAYSCALE_FRAGMENT, {}});
    list.push_back({"ring", FULLSCREEN_VERTEX, RING_FRAGMENT, {}});
    return list;
  }();
  return programs;
}

}  // namespace engine::detail::shaders
