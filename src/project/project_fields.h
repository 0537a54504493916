// Field lists of the project records: key, member and whether the key is left out when empty, in the order
// the file writes them. Shared by the encoder and the decoder (project_json.cpp); not for other includes.
#pragma once

#include "base/json_record.h"
#include "project/project.h"

namespace lw {

namespace {
constexpr unsigned E = json::omitEmpty;  // left out when empty; other keys are always written
}  // namespace

// Times are written as RFC 3339 text; the zero time as 0001-01-01T00:00:00Z.
json::Value jsonEncode(const Time& t);
Status jsonDecode(const json::Value& v, Time& t);

template <class V> void jsonFields(V& v, Pair& r) { v("c", r.c); v("p", r.p); }
template <class V> void jsonFields(V& v, AnalyticRef& r) {
  v("File", r.File); v("Digest", r.Digest); v("PairsSig", r.PairsSig);
}
template <class V> void jsonFields(V& v, ZeziRef& r) {
  v("File", r.File); v("At", r.At); v("Version", r.Version); v("PairsSig", r.PairsSig);
  v("RMS", r.RMS);
}
template <class V> void jsonFields(V& v, MapCfg& r) {
  v("car_scan", r.car_scan, E); v("analytic", r.analytic, E); v("mode", r.mode);
  v("manual", r.manual); v("manualSrc", r.manualSrc); v("pairs", r.pairs); v("local", r.local);
  v("sigma", r.sigma); v("warp", r.warp, E); v("warpSigma", r.warpSigma, E); v("warpLam", r.warpLam, E);
  v("roughRms", r.roughRms, E); v("roughHold", r.roughHold, E); v("badCal", r.badCal, E);
  v("badWhy", r.badWhy, E); v("projRes", r.projRes); v("k1", r.k1, E); v("k2", r.k2, E);
  v("kAspect", r.kAspect, E); v("zezi", r.zezi, E);
}
template <class V> void jsonFields(V& v, BrightAuto& r) {
  v("preset", r.preset); v("secs", r.secs); v("depth", r.depth, E);
}
template <class V> void jsonFields(V& v, Playlist& r) {
  v("auto", r.auto_); v("crossfade", r.crossfade); v("shuffle", r.shuffle, E); v("loop_n", r.loop_n, E);
}
template <class V> void jsonFields(V& v, Output& r) {
  v("brightness", r.brightness); v("gamma", r.gamma); v("display", r.display);
  v("colorcube", r.colorcube, E); v("brightauto", r.brightauto, E);
}
template <class V> void jsonFields(V& v, StudioCrop& r) {
  v("W", r.W); v("H", r.H); v("X", r.X); v("Y", r.Y); v("CW", r.CW); v("CH", r.CH);
}
template <class V> void jsonFields(V& v, StudioBinding& r) {
  v("Project", r.Project); v("Photo", r.Photo); v("Surface", r.Surface); v("Geometry", r.Geometry);
  v("SourcePath", r.SourcePath); v("ProjectPath", r.ProjectPath); v("PhotoW", r.PhotoW);
  v("PhotoH", r.PhotoH); v("mapping", r.mapping, E); v("envelope", r.envelope, E);
}
template <class V> void jsonFields(V& v, GaragePanels& r) { v("rows", r.rows); v("columns", r.columns); }
template <class V> void jsonFields(V& v, MediaSrc& r) { v("kind", r.kind); v("url", r.url); v("url2", r.url2, E); }
template <class V> void jsonFields(V& v, Phys& r) {
  v("cpu_material", r.cpu_material, E); v("pixel_options", r.pixel_options, E);
  v("pixel_obstacles", r.pixel_obstacles, E); v("depth_3d_aware", r.depth_3d_aware, E); v("shared", r.shared, E);
  v("amount", r.amount, E); v("gravity", r.gravity, E); v("wind", r.wind, E); v("fill", r.fill, E);
  v("noloop", r.noloop, E); v("noboxes", r.noboxes, E); v("tint", r.tint, E); v("seed", r.seed, E);
  v("species", r.species, E); v("character", r.character, E); v("anchor_x", r.anchor_x, E);
  v("anchor_y", r.anchor_y, E); v("quality", r.quality, E); v("vx", r.vx, E);
}
template <class V> void jsonFields(V& v, Assign& r) {
  v("depth_relief", r.depth_relief, E); v("studio_crop", r.studio_crop, E);
  v("studio_binding", r.studio_binding, E); v("studio_image_sha", r.studio_image_sha, E);
  v("garage_panels", r.garage_panels, E); v("type", r.type); v("id", r.id); v("c1", r.c1);
  v("c2", r.c2); v("scale", r.scale); v("speed", r.speed); v("inten", r.inten);
  v("angle", r.angle, E); v("reverse", r.reverse, E); v("hold_sec", r.hold_sec, E); v("src", r.src);
  v("fit", r.fit); v("phys", r.phys, E); v("phys_over", r.phys_over, E);
}
template <class V> void jsonFields(V& v, MaskPic& r) {
  v("file", r.file); v("raw", r.raw, E); v("origin", r.origin); v("iw", r.iw); v("ih", r.ih);
}
template <class V> void jsonFields(V& v, DoorCapture& r) {
  v("source_kind", r.source_kind, E); v("retained_conservative_at", r.retained_conservative_at);
  v("version", r.version); v("photo_path", r.photo_path); v("source_hash", r.source_hash);
  v("camera_id", r.camera_id); v("session_id", r.session_id); v("sequence", r.sequence);
  v("host_received", r.host_received); v("W", r.W); v("H", r.H);
}
template <class V> void jsonFields(V& v, DoorMask& r) {
  v("source_hash", r.source_hash); v("mask_hash", r.mask_hash); v("mask", r.mask);
}
template <class V> void jsonFields(V& v, DoorPrep& r) {
  v("character_turns", r.character_turns, E); v("version", r.version); v("capture", r.capture);
  v("mask", r.mask); v("corners", r.corners); v("backdrop", r.backdrop, E); v("window", r.window, E);
  v("portal", r.portal, E); v("portal_cover", r.portal_cover, E); v("portal_position", r.portal_position, E);
  v("character", r.character, E);
}
template <class V> void jsonFields(V& v, Scene& r) {
  v("door_preparation", r.door_preparation, E); v("id", r.id); v("name", r.name);
  v("duration", r.duration); v("fade_in", r.fade_in, E); v("fade_out", r.fade_out, E); v("ease", r.ease, E);
  v("look", r.look, E); v("title", r.title, E); v("title_anim", r.title_anim, E);
  v("title_pos", r.title_pos, E); v("title_color", r.title_color, E); v("dim", r.dim, E);
  v("trans", r.trans, E); v("trans_dur", r.trans_dur, E); v("beats_every", r.beats_every, E);
  v("skip", r.skip, E); v("hold", r.hold, E); v("assign", r.assign);
}
template <class V> void jsonFields(V& v, AIObservation& r) {
  v("src", r.src); v("status", r.status); v("scope", r.scope); v("id", r.id, E);
  v("raw_label", r.raw_label, E); v("desc", r.desc, E); v("score", r.score, E);
}
template <class V> void jsonFields(V& v, AIRelation& r) {
  v("status", r.status); v("scope", r.scope); v("subj", r.subj); v("obj", r.obj);
  v("predicate", r.predicate); v("subj_id", r.subj_id); v("obj_id", r.obj_id);
  v("subj_label", r.subj_label); v("obj_label", r.obj_label); v("subj_raw", r.subj_raw);
  v("obj_raw", r.obj_raw); v("src", r.src);
}
template <class V> void jsonFields(V& v, AIContext& r) {
  v("desc", r.desc, E); v("desc_src", r.desc_src, E); v("observations", r.observations, E);
  v("relations", r.relations, E);
}
template <class V> void jsonFields(V& v, PumpkinLook& r) {
  v("speaker", r.speaker, E); v("dialogue_group", r.dialogue_group, E); v("sequence_id", r.sequence_id, E);
  v("projector_poly", r.projector_poly); v("theme", r.theme); v("personality", r.personality);
}
template <class V> void jsonFields(V& v, MaskRing& r) { v("outer", r.outer); v("holes", r.holes, E); }
template <class V> void jsonFields(V& v, DepthStats& r) { v("median", r.median); v("p10", r.p10); v("p90", r.p90); }
template <class V> void jsonFields(V& v, ObjectReading& r) {
  v("category", r.category, E); v("frame", r.frame, E); v("material", r.material, E); v("roles", r.roles, E);
  v("source", r.source, E); v("cls", r.cls, E);
}
template <class V> void jsonFields(V& v, PGeom& r) { v("f", r.f); v("cx", r.cx); v("cy", r.cy); v("r", r.r); }
template <class V> void jsonFields(V& v, T3Ref& r) {
  v("lutfile", r.lutfile); v("lutsha256", r.lutsha256, E); v("scanid", r.scanid); v("projw", r.projw);
  v("projh", r.projh); v("shape", r.shape); v("aspect", r.aspect); v("covered", r.covered);
  v("verts", r.verts); v("rmsproj", r.rmsproj); v("p95proj", r.p95proj); v("lens", r.lens);
  v("scale", r.scale, E); v("grade", r.grade); v("why", r.why, E); v("at", r.at); v("pgeom", r.pgeom, E);
}
template <class V> void jsonFields(V& v, T3Glb& r) {
  v("glbfile", r.glbfile); v("forlut", r.forlut); v("uvlut", r.uvlut); v("texfile", r.texfile, E);
  v("rmsrel", r.rmsrel); v("inliers", r.inliers); v("covered", r.covered);
  v("ambiguous", r.ambiguous, E); v("at", r.at);
}
template <class V> void jsonFields(V& v, SurfCal& r) { v("pairs", r.pairs); }
template <class V> void jsonFields(V& v, Surface& r) {
  v("ai_context", r.ai_context, E); v("pumpkin_outline", r.pumpkin_outline, E);
  v("door_outline", r.door_outline, E); v("vc_colour", r.vc_colour, E); v("id", r.id); v("name", r.name);
  v("cls", r.cls); v("poly", r.poly); v("quad", r.quad); v("visible", r.visible_);
  v("cutouts", r.cutouts); v("muted", r.muted, E); v("occluder", r.occluder, E); v("feather", r.feather);
  v("brightness", r.brightness); v("opacity", r.opacity); v("rings", r.rings, E); v("mask", r.mask, E);
  v("scene_corr", r.scene_corr, E); v("depth", r.depth, E); v("tiny", r.tiny, E);
  v("edge_trunc", r.edge_trunc, E); v("uncertain", r.uncertain, E); v("grouped_under", r.grouped_under, E);
  v("parent", r.parent, E); v("outside_lit", r.outside_lit, E); v("covdark", r.covdark, E);
  v("scene_label", r.scene_label, E); v("orig_poly", r.orig_poly, E); v("orig_quad", r.orig_quad, E);
  v("locked", r.locked, E); v("read", r.read, E); v("mapping", r.mapping, E); v("t3", r.t3, E);
  v("rev", r.rev); v("cal", r.cal); v("t3glb", r.t3glb, E); v("t3relief", r.t3relief, E);
  v("t3even", r.t3even, E);
}
template <class V> void jsonFields(V& v, SplitProposal& r) { v("a", r.a); v("b", r.b); v("gap", r.gap); }
template <class V> void jsonFields(V& v, DepthRef& r) {
  v("photo_authoring_sha256", r.photo_authoring_sha256, E); v("alignment", r.alignment, E);
  v("authoring_sha256", r.authoring_sha256, E); v("source_file", r.source_file, E);
  v("source_sha256", r.source_sha256, E); v("data_sha256", r.data_sha256, E); v("source_w", r.source_w, E);
  v("source_h", r.source_h, E); v("file", r.file); v("variant", r.variant); v("units", r.units);
  v("convention", r.convention); v("iw", r.iw); v("ih", r.ih); v("device", r.device);
}
template <class V> void jsonFields(V& v, DepthBump& r) {
  v("rect", r.rect); v("maxproudm", r.maxproudm); v("coverpct", r.coverpct);
}
template <class V> void jsonFields(V& v, DepthMetricRef& r) {
  v("file", r.file); v("normals", r.normals, E); v("variant", r.variant); v("units", r.units);
  v("iw", r.iw); v("ih", r.ih); v("at", r.at); v("bumps", r.bumps, E);
}
template <class V> void jsonFields(V& v, CaptureRec& r) {
  v("ID", r.ID); v("CameraID", r.CameraID); v("RigID", r.RigID); v("CalibrationID", r.CalibrationID);
  v("SceneID", r.SceneID); v("At", r.At); v("Width", r.Width); v("Height", r.Height);
}
template <class V> void jsonFields(V& v, CaptureEvidence& r) {
  v("capture_epoch", r.capture_epoch); v("calibration_digest", r.calibration_digest);
  v("calibration_digest_k0", r.calibration_digest_k0, E); v("movement_generation", r.movement_generation, E);
  v("source", r.source); v("end", r.end); v("source_photo", r.source_photo);
  v("source_sha256", r.source_sha256); v("session_id", r.session_id);
}
template <class V> void jsonFields(V& v, ScanRef& r) {
  v("capture_evidence", r.capture_evidence, E); v("xfile", r.xfile); v("yfile", r.yfile);
  v("conffile", r.conffile); v("xrfile", r.xrfile, E); v("yrfile", r.yrfile, E); v("bitsx", r.bitsx);
  v("bitsy", r.bitsy); v("projw", r.projw); v("projh", r.projh); v("camw", r.camw);
  v("camh", r.camh); v("validfrac", r.validfrac); v("meanconf", r.meanconf); v("mode", r.mode, E);
  v("synthetic", r.synthetic, E); v("gainfile", r.gainfile, E); v("at", r.at); v("verifn", r.verifn, E);
  v("verifmean", r.verifmean, E); v("verifworst", r.verifworst, E); v("verifat", r.verifat, E);
  v("verifcam", r.verifcam, E); v("verifcamres", r.verifcamres); v("verifprojres", r.verifprojres);
}
template <class V> void jsonFields(V& v, LitAreaRef& r) {
  v("hull", r.hull); v("at", r.at); v("frac", r.frac); v("cam", r.cam, E); v("camid", r.camid, E);
  v("camres", r.camres);
}
template <class V> void jsonFields(V& v, Relief& r) { v("on", r.on, E); v("dir", r.dir, E); }
template <class V> void jsonFields(V& v, Sensing& r) {
  v("body", r.body, E); v("handforces", r.handforces, E); v("forcegain", r.forcegain, E); v("wave", r.wave, E);
  v("handsup", r.handsup, E); v("jump", r.jump, E); v("point", r.point, E); v("touch", r.touch, E);
  v("touchsens", r.touchsens, E); v("touchaff", r.touchaff); v("touchcalat", r.touchcalat, E);
  v("refindsec", r.refindsec, E); v("surfacedir", r.surfacedir, E);
}
template <class V> void jsonFields(V& v, Opening& r) {
  v("kind", r.kind); v("x", r.x); v("y", r.y); v("w", r.w); v("h", r.h); v("depth", r.depth);
  v("cells", r.cells);
}
template <class V> void jsonFields(V& v, HouseScanRef& r) {
  v("glbfile", r.glbfile); v("reliefpng", r.reliefpng); v("at", r.at); v("vertices", r.vertices);
  v("inliers", r.inliers); v("wallwm", r.wallwm); v("wallhm", r.wallhm); v("cellm", r.cellm);
  v("proposals", r.proposals); v("placeh", r.placeh, E); v("placeat", r.placeat, E);
}
template <class V> void jsonFields(V& v, GlbView& r) {
  v("path", r.path); v("Yaw", r.Yaw); v("Pitch", r.Pitch); v("Roll", r.Roll); v("Zoom", r.Zoom);
  v("PanX", r.PanX); v("PanY", r.PanY); v("Match", r.Match); v("Opacity", r.Opacity);
  v("At", r.At);
}
template <class V> void jsonFields(V& v, Intrinsics& r) { v("f", r.f); v("cx", r.cx); v("cy", r.cy); }
template <class V> void jsonFields(V& v, T3Rig& r) {
  v("camw", r.camw); v("camh", r.camh); v("projw", r.projw); v("projh", r.projh);
  v("cam", r.cam); v("proj", r.proj); v("r", r.r); v("t", r.t); v("k1", r.k1, E); v("k2", r.k2, E);
  v("kaspect", r.kaspect, E); v("camsource", r.camsource); v("camlensrms", r.camlensrms, E);
  v("camlensviews", r.camlensviews, E); v("projsource", r.projsource); v("baseline", r.baseline);
  v("scalenote", r.scalenote); v("scalesrc", r.scalesrc, E); v("flat", r.flat, E); v("n", r.n);
  v("inliers", r.inliers); v("sampsonrms", r.sampsonrms); v("rmsproj", r.rmsproj);
  v("p95proj", r.p95proj); v("rmscam", r.rmscam); v("scansha256", r.scansha256, E);
  v("scandecodeversion", r.scandecodeversion, E); v("scanid", r.scanid); v("at", r.at);
}
template <class V> void jsonFields(V& v, SceneSize& r) { v("w", r.w); v("h", r.h); }
template <class V> void jsonFields(V& v, Project& r) {
  v("vc_colour_run", r.vc_colour_run, E); v("vc_comp_percent", r.vc_comp_percent, E); v("notes", r.notes, E);
  v("name", r.name); v("uncalibrated_show", r.uncalibrated_show, E); v("visitormode", r.visitormode, E);
  v("depthprior", r.depthprior, E); v("depthmetric", r.depthmetric, E); v("depthprops", r.depthprops, E);
  v("scan", r.scan, E); v("detect_whole_cam", r.detect_whole_cam, E); v("litarea", r.litarea, E);
  v("relief", r.relief, E); v("sensing", r.sensing, E); v("scanfillholes", r.scanfillholes, E);
  v("scanxor", r.scanxor, E); v("housescan", r.housescan, E); v("glbview", r.glbview, E);
  v("t3rig", r.t3rig, E); v("camlens", r.camlens, E); v("map", r.map); v("surfaces", r.surfaces);
  v("scenes", r.scenes); v("playlist", r.playlist); v("output", r.output); v("scene", r.scene);
  v("photocam", r.photocam, E); v("outlines_unknown_cam_ok_for", r.outlines_unknown_cam_ok_for, E);
}

}  // namespace lw
