#include "project/custom_objects.h"

#include "base/format.h"
#include "base/json.h"
#include "project/project_json.h"

namespace lw {

Result<customObjectSet> snapshotCustomObjects(const Project& p) {
  auto bytes = encodeSurfaces(p.surfaces);
  if (!bytes) return fail(bytes.error());
  auto copy = decodeSurfaces(*bytes);
  if (!copy) return fail(copy.error());
  customObjectSet s;
  s.Version = 1;
  s.Scene = {p.scene.w, p.scene.h};
  s.Objects = std::move(*copy);
  if (s.Objects) {
    for (Surface& o : *s.Objects) {
      o.cal.reset();
      o.depth.reset();
      o.mask.reset();
      o.rings.clear();
    }
  }
  return s;
}

Result<std::string> encodeCustomObjectSet(const customObjectSet& s, int indent) {
  // The surfaces go through the project encoder so that they keep the project file's form exactly.
  auto objs = encodeSurfaces(s.Objects);
  if (!objs) return fail(objs.error());
  auto objsValue = json::parse(*objs, {.keepRaw = true});
  if (!objsValue) return fail(objsValue.error());
  json::Value root = json::Value::object();
  root.add("Version", json::Value::integer(s.Version));
  json::Value scene = json::Value::array();
  scene.push(json::Value::integer(s.Scene[0]));
  scene.push(json::Value::integer(s.Scene[1]));
  root.add("Scene", std::move(scene));
  root.add("Objects", std::move(*objsValue));
  return json::write(root, {.indent = indent});
}

Result<customObjectSet> decodeCustomObjectSet(std::string_view bytes) {
  auto v = json::parse(bytes, {.keepRaw = true});
  if (!v) return fail(v.error());
  if (!v->isObject()) return fail(Error("json: the top level is not an object"));
  customObjectSet s;
  if (const json::Value* ver = v->find("Version"); ver && !ver->isNull()) {
    auto n = ver->toInt();
    if (!n) return fail(n.error());
    s.Version = *n;
  }
  if (const json::Value* sc = v->find("Scene"); sc && !sc->isNull()) {
    if (!sc->isArray()) return fail(Error("json: Scene is not an array"));
    for (std::size_t i = 0; i < sc->items().size() && i < 2; ++i) {
      auto n = sc->items()[i].toInt();
      if (!n) return fail(n.error());
      s.Scene[i] = *n;
    }
  }
  if (const json::Value* objs = v->find("Objects"); objs) {
    auto text = json::write(*objs);
    if (!text) return fail(text.error());
    auto list = decodeSurfaces(*text);
    if (!list) return fail(list.error());
    s.Objects = std::move(*list);
  }
  return s;
}

}  // namespace lw
