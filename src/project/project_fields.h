// Field lists of the project records: key, member and whether the key is left out when empty, in the order
// the file writes them. Shared by the encoder and the decoder (project_json.cpp); not for other includes.
#pragma once

#include "project/project.h"

namespace lw::fields {

enum Om { A, E };  // A: always written; E: omitted when empty

template <class V> void visit(V& v, Pair& r) { v("c", r.c, A); v("p", r.p, A); }
template <class V> void visit(V& v, AnalyticRef& r) {
  v("File", r.File, A); v("Digest", r.Digest, A); v("PairsSig", r.PairsSig, A);
}
template <class V> void visit(V& v, ZeziRef& r) {
  v("File", r.File, A); v("At", r.At, A); v("Version", r.Version, A); v("PairsSig", r.PairsSig, A);
  v("RMS", r.RMS, A);
}
template <class V> void visit(V& v, MapCfg& r) {
  v("car_scan", r.car_scan, E); v("analytic", r.analytic, E); v("mode", r.mode, A);
  v("manual", r.manual, A); v("manualSrc", r.manualSrc, A); v("pairs", r.pairs, A); v("local", r.local, A);
  v("sigma", r.sigma, A); v("warp", r.warp, E); v("warpSigma", r.warpSigma, E); v("warpLam", r.warpLam, E);
  v("roughRms", r.roughRms, E); v("roughHold", r.roughHold, E); v("badCal", r.badCal, E);
  v("badWhy", r.badWhy, E); v("projRes", r.projRes, A); v("k1", r.k1, E); v("k2", r.k2, E);
  v("kAspect", r.kAspect, E); v("zezi", r.zezi, E);
}
template <class V> void visit(V& v, BrightAuto& r) {
  v("preset", r.preset, A); v("secs", r.secs, A); v("depth", r.depth, E);
}
template <class V> void visit(V& v, Playlist& r) {
  v("auto", r.auto_, A); v("crossfade", r.crossfade, A); v("shuffle", r.shuffle, E); v("loop_n", r.loop_n, E);
}
template <class V> void visit(V& v, Output& r) {
  v("brightness", r.brightness, A); v("gamma", r.gamma, A); v("display", r.display, A);
  v("colorcube", r.colorcube, E); v("brightauto", r.brightauto, E);
}
template <class V> void visit(V& v, StudioCrop& r) {
  v("W", r.W, A); v("H", r.H, A); v("X", r.X, A); v("Y", r.Y, A); v("CW", r.CW, A); v("CH", r.CH, A);
}
template <class V> void visit(V& v, StudioBinding& r) {
  v("Project", r.Project, A); v("Photo", r.Photo, A); v("Surface", r.Surface, A); v("Geometry", r.Geometry, A);
  v("SourcePath", r.SourcePath, A); v("ProjectPath", r.ProjectPath, A); v("PhotoW", r.PhotoW, A);
  v("PhotoH", r.PhotoH, A); v("mapping", r.mapping, E); v("envelope", r.envelope, E);
}
template <class V> void visit(V& v, GaragePanels& r) { v("rows", r.rows, A); v("columns", r.columns, A); }
template <class V> void visit(V& v, MediaSrc& r) { v("kind", r.kind, A); v("url", r.url, A); v("url2", r.url2, E); }
template <class V> void visit(V& v, Phys& r) {
  v("cpu_material", r.cpu_material, E); v("pixel_options", r.pixel_options, E);
  v("pixel_obstacles", r.pixel_obstacles, E); v("depth_3d_aware", r.depth_3d_aware, E); v("shared", r.shared, E);
  v("amount", r.amount, E); v("gravity", r.gravity, E); v("wind", r.wind, E); v("fill", r.fill, E);
  v("noloop", r.noloop, E); v("noboxes", r.noboxes, E); v("tint", r.tint, E); v("seed", r.seed, E);
  v("species", r.species, E); v("character", r.character, E); v("anchor_x", r.anchor_x, E);
  v("anchor_y", r.anchor_y, E); v("quality", r.quality, E); v("vx", r.vx, E);
}
template <class V> void visit(V& v, Assign& r) {
  v("depth_relief", r.depth_relief, E); v("studio_crop", r.studio_crop, E);
  v("studio_binding", r.studio_binding, E); v("studio_image_sha", r.studio_image_sha, E);
  v("garage_panels", r.garage_panels, E); v("type", r.type, A); v("id", r.id, A); v("c1", r.c1, A);
  v("c2", r.c2, A); v("scale", r.scale, A); v("speed", r.speed, A); v("inten", r.inten, A);
  v("angle", r.angle, E); v("reverse", r.reverse, E); v("hold_sec", r.hold_sec, E); v("src", r.src, A);
  v("fit", r.fit, A); v("phys", r.phys, E); v("phys_over", r.phys_over, E);
}
template <class V> void visit(V& v, MaskPic& r) {
  v("file", r.file, A); v("raw", r.raw, E); v("origin", r.origin, A); v("iw", r.iw, A); v("ih", r.ih, A);
}
template <class V> void visit(V& v, DoorCapture& r) {
  v("source_kind", r.source_kind, E); v("retained_conservative_at", r.retained_conservative_at, A);
  v("version", r.version, A); v("photo_path", r.photo_path, A); v("source_hash", r.source_hash, A);
  v("camera_id", r.camera_id, A); v("session_id", r.session_id, A); v("sequence", r.sequence, A);
  v("host_received", r.host_received, A); v("W", r.W, A); v("H", r.H, A);
}
template <class V> void visit(V& v, DoorMask& r) {
  v("source_hash", r.source_hash, A); v("mask_hash", r.mask_hash, A); v("mask", r.mask, A);
}
template <class V> void visit(V& v, DoorPrep& r) {
  v("character_turns", r.character_turns, E); v("version", r.version, A); v("capture", r.capture, A);
  v("mask", r.mask, A); v("corners", r.corners, A); v("backdrop", r.backdrop, E); v("window", r.window, E);
  v("portal", r.portal, E); v("portal_cover", r.portal_cover, E); v("portal_position", r.portal_position, E);
  v("character", r.character, E);
}
template <class V> void visit(V& v, Scene& r) {
  v("door_preparation", r.door_preparation, E); v("id", r.id, A); v("name", r.name, A);
  v("duration", r.duration, A); v("fade_in", r.fade_in, E); v("fade_out", r.fade_out, E); v("ease", r.ease, E);
  v("look", r.look, E); v("title", r.title, E); v("title_anim", r.title_anim, E);
  v("title_pos", r.title_pos, E); v("title_color", r.title_color, E); v("dim", r.dim, E);
  v("trans", r.trans, E); v("trans_dur", r.trans_dur, E); v("beats_every", r.beats_every, E);
  v("skip", r.skip, E); v("hold", r.hold, E); v("assign", r.assign, A);
}
template <class V> void visit(V& v, AIObservation& r) {
  v("src", r.src, A); v("status", r.status, A); v("scope", r.scope, A); v("id", r.id, E);
  v("raw_label", r.raw_label, E); v("desc", r.desc, E); v("score", r.score, E);
}
template <class V> void visit(V& v, AIRelation& r) {
  v("status", r.status, A); v("scope", r.scope, A); v("subj", r.subj, A); v("obj", r.obj, A);
  v("predicate", r.predicate, A); v("subj_id", r.subj_id, A); v("obj_id", r.obj_id, A);
  v("subj_label", r.subj_label, A); v("obj_label", r.obj_label, A); v("subj_raw", r.subj_raw, A);
  v("obj_raw", r.obj_raw, A); v("src", r.src, A);
}
template <class V> void visit(V& v, AIContext& r) {
  v("desc", r.desc, E); v("desc_src", r.desc_src, E); v("observations", r.observations, E);
  v("relations", r.relations, E);
}
template <class V> void visit(V& v, PumpkinLook& r) {
  v("speaker", r.speaker, E); v("dialogue_group", r.dialogue_group, E); v("sequence_id", r.sequence_id, E);
  v("projector_poly", r.projector_poly, A); v("theme", r.theme, A); v("personality", r.personality, A);
}
template <class V> void visit(V& v, MaskRing& r) { v("outer", r.outer, A); v("holes", r.holes, E); }
template <class V> void visit(V& v, DepthStats& r) { v("median", r.median, A); v("p10", r.p10, A); v("p90", r.p90, A); }
template <class V> void visit(V& v, ObjectReading& r) {
  v("category", r.category, E); v("frame", r.frame, E); v("material", r.material, E); v("roles", r.roles, E);
  v("source", r.source, E); v("cls", r.cls, E);
}
template <class V> void visit(V& v, PGeom& r) { v("f", r.f, A); v("cx", r.cx, A); v("cy", r.cy, A); v("r", r.r, A); }
template <class V> void visit(V& v, T3Ref& r) {
  v("lutfile", r.lutfile, A); v("lutsha256", r.lutsha256, E); v("scanid", r.scanid, A); v("projw", r.projw, A);
  v("projh", r.projh, A); v("shape", r.shape, A); v("aspect", r.aspect, A); v("covered", r.covered, A);
  v("verts", r.verts, A); v("rmsproj", r.rmsproj, A); v("p95proj", r.p95proj, A); v("lens", r.lens, A);
  v("scale", r.scale, E); v("grade", r.grade, A); v("why", r.why, E); v("at", r.at, A); v("pgeom", r.pgeom, E);
}
template <class V> void visit(V& v, T3Glb& r) {
  v("glbfile", r.glbfile, A); v("forlut", r.forlut, A); v("uvlut", r.uvlut, A); v("texfile", r.texfile, E);
  v("rmsrel", r.rmsrel, A); v("inliers", r.inliers, A); v("covered", r.covered, A);
  v("ambiguous", r.ambiguous, E); v("at", r.at, A);
}
template <class V> void visit(V& v, SurfCal& r) { v("pairs", r.pairs, A); }
template <class V> void visit(V& v, Surface& r) {
  v("ai_context", r.ai_context, E); v("pumpkin_outline", r.pumpkin_outline, E);
  v("door_outline", r.door_outline, E); v("vc_colour", r.vc_colour, E); v("id", r.id, A); v("name", r.name, A);
  v("cls", r.cls, A); v("poly", r.poly, A); v("quad", r.quad, A); v("visible", r.visible_, A);
  v("cutouts", r.cutouts, A); v("muted", r.muted, E); v("occluder", r.occluder, E); v("feather", r.feather, A);
  v("brightness", r.brightness, A); v("opacity", r.opacity, A); v("rings", r.rings, E); v("mask", r.mask, E);
  v("scene_corr", r.scene_corr, E); v("depth", r.depth, E); v("tiny", r.tiny, E);
  v("edge_trunc", r.edge_trunc, E); v("uncertain", r.uncertain, E); v("grouped_under", r.grouped_under, E);
  v("parent", r.parent, E); v("outside_lit", r.outside_lit, E); v("covdark", r.covdark, E);
  v("scene_label", r.scene_label, E); v("orig_poly", r.orig_poly, E); v("orig_quad", r.orig_quad, E);
  v("locked", r.locked, E); v("read", r.read, E); v("mapping", r.mapping, E); v("t3", r.t3, E);
  v("rev", r.rev, A); v("cal", r.cal, A); v("t3glb", r.t3glb, E); v("t3relief", r.t3relief, E);
  v("t3even", r.t3even, E);
}
template <class V> void visit(V& v, SplitProposal& r) { v("a", r.a, A); v("b", r.b, A); v("gap", r.gap, A); }
template <class V> void visit(V& v, DepthRef& r) {
  v("photo_authoring_sha256", r.photo_authoring_sha256, E); v("alignment", r.alignment, E);
  v("authoring_sha256", r.authoring_sha256, E); v("source_file", r.source_file, E);
  v("source_sha256", r.source_sha256, E); v("data_sha256", r.data_sha256, E); v("source_w", r.source_w, E);
  v("source_h", r.source_h, E); v("file", r.file, A); v("variant", r.variant, A); v("units", r.units, A);
  v("convention", r.convention, A); v("iw", r.iw, A); v("ih", r.ih, A); v("device", r.device, A);
}
template <class V> void visit(V& v, DepthBump& r) {
  v("rect", r.rect, A); v("maxproudm", r.maxproudm, A); v("coverpct", r.coverpct, A);
}
template <class V> void visit(V& v, DepthMetricRef& r) {
  v("file", r.file, A); v("normals", r.normals, E); v("variant", r.variant, A); v("units", r.units, A);
  v("iw", r.iw, A); v("ih", r.ih, A); v("at", r.at, A); v("bumps", r.bumps, E);
}
template <class V> void visit(V& v, CaptureRec& r) {
  v("ID", r.ID, A); v("CameraID", r.CameraID, A); v("RigID", r.RigID, A); v("CalibrationID", r.CalibrationID, A);
  v("SceneID", r.SceneID, A); v("At", r.At, A); v("Width", r.Width, A); v("Height", r.Height, A);
}
template <class V> void visit(V& v, CaptureEvidence& r) {
  v("capture_epoch", r.capture_epoch, A); v("calibration_digest", r.calibration_digest, A);
  v("calibration_digest_k0", r.calibration_digest_k0, E); v("movement_generation", r.movement_generation, E);
  v("source", r.source, A); v("end", r.end, A); v("source_photo", r.source_photo, A);
  v("source_sha256", r.source_sha256, A); v("session_id", r.session_id, A);
}
template <class V> void visit(V& v, ScanRef& r) {
  v("capture_evidence", r.capture_evidence, E); v("xfile", r.xfile, A); v("yfile", r.yfile, A);
  v("conffile", r.conffile, A); v("xrfile", r.xrfile, E); v("yrfile", r.yrfile, E); v("bitsx", r.bitsx, A);
  v("bitsy", r.bitsy, A); v("projw", r.projw, A); v("projh", r.projh, A); v("camw", r.camw, A);
  v("camh", r.camh, A); v("validfrac", r.validfrac, A); v("meanconf", r.meanconf, A); v("mode", r.mode, E);
  v("synthetic", r.synthetic, E); v("gainfile", r.gainfile, E); v("at", r.at, A); v("verifn", r.verifn, E);
  v("verifmean", r.verifmean, E); v("verifworst", r.verifworst, E); v("verifat", r.verifat, E);
  v("verifcam", r.verifcam, E); v("verifcamres", r.verifcamres, A); v("verifprojres", r.verifprojres, A);
}
template <class V> void visit(V& v, LitAreaRef& r) {
  v("hull", r.hull, A); v("at", r.at, A); v("frac", r.frac, A); v("cam", r.cam, E); v("camid", r.camid, E);
  v("camres", r.camres, A);
}
template <class V> void visit(V& v, Relief& r) { v("on", r.on, E); v("dir", r.dir, E); }
template <class V> void visit(V& v, Sensing& r) {
  v("body", r.body, E); v("handforces", r.handforces, E); v("forcegain", r.forcegain, E); v("wave", r.wave, E);
  v("handsup", r.handsup, E); v("jump", r.jump, E); v("point", r.point, E); v("touch", r.touch, E);
  v("touchsens", r.touchsens, E); v("touchaff", r.touchaff, A); v("touchcalat", r.touchcalat, E);
  v("refindsec", r.refindsec, E); v("surfacedir", r.surfacedir, E);
}
template <class V> void visit(V& v, Opening& r) {
  v("kind", r.kind, A); v("x", r.x, A); v("y", r.y, A); v("w", r.w, A); v("h", r.h, A); v("depth", r.depth, A);
  v("cells", r.cells, A);
}
template <class V> void visit(V& v, HouseScanRef& r) {
  v("glbfile", r.glbfile, A); v("reliefpng", r.reliefpng, A); v("at", r.at, A); v("vertices", r.vertices, A);
  v("inliers", r.inliers, A); v("wallwm", r.wallwm, A); v("wallhm", r.wallhm, A); v("cellm", r.cellm, A);
  v("proposals", r.proposals, A); v("placeh", r.placeh, E); v("placeat", r.placeat, E);
}
template <class V> void visit(V& v, GlbView& r) {
  v("path", r.path, A); v("Yaw", r.Yaw, A); v("Pitch", r.Pitch, A); v("Roll", r.Roll, A); v("Zoom", r.Zoom, A);
  v("PanX", r.PanX, A); v("PanY", r.PanY, A); v("Match", r.Match, A); v("Opacity", r.Opacity, A);
  v("At", r.At, A);
}
template <class V> void visit(V& v, Intrinsics& r) { v("f", r.f, A); v("cx", r.cx, A); v("cy", r.cy, A); }
template <class V> void visit(V& v, T3Rig& r) {
  v("camw", r.camw, A); v("camh", r.camh, A); v("projw", r.projw, A); v("projh", r.projh, A);
  v("cam", r.cam, A); v("proj", r.proj, A); v("r", r.r, A); v("t", r.t, A); v("k1", r.k1, E); v("k2", r.k2, E);
  v("kaspect", r.kaspect, E); v("camsource", r.camsource, A); v("camlensrms", r.camlensrms, E);
  v("camlensviews", r.camlensviews, E); v("projsource", r.projsource, A); v("baseline", r.baseline, A);
  v("scalenote", r.scalenote, A); v("scalesrc", r.scalesrc, E); v("flat", r.flat, E); v("n", r.n, A);
  v("inliers", r.inliers, A); v("sampsonrms", r.sampsonrms, A); v("rmsproj", r.rmsproj, A);
  v("p95proj", r.p95proj, A); v("rmscam", r.rmscam, A); v("scansha256", r.scansha256, E);
  v("scandecodeversion", r.scandecodeversion, E); v("scanid", r.scanid, A); v("at", r.at, A);
}
template <class V> void visit(V& v, CamLens& r) {
  v("res", r.res, A); v("f", r.f, A); v("cx", r.cx, A); v("cy", r.cy, A); v("k1", r.k1, E); v("k2", r.k2, E);
  v("kaspect", r.kaspect, E); v("rms", r.rms, A); v("fstd", r.fstd, E); v("cstd", r.cstd, E);
  v("views", r.views, A); v("tilted", r.tilted, A); v("points", r.points, A); v("board", r.board, E);
  v("at", r.at, A); v("camid", r.camid, E); v("camname", r.camname, E);
}
template <class V> void visit(V& v, SceneSize& r) { v("w", r.w, A); v("h", r.h, A); }
template <class V> void visit(V& v, Project& r) {
  v("vc_colour_run", r.vc_colour_run, E); v("vc_comp_percent", r.vc_comp_percent, E); v("notes", r.notes, E);
  v("name", r.name, A); v("uncalibrated_show", r.uncalibrated_show, E); v("visitormode", r.visitormode, E);
  v("depthprior", r.depthprior, E); v("depthmetric", r.depthmetric, E); v("depthprops", r.depthprops, E);
  v("scan", r.scan, E); v("detect_whole_cam", r.detect_whole_cam, E); v("litarea", r.litarea, E);
  v("relief", r.relief, E); v("sensing", r.sensing, E); v("scanfillholes", r.scanfillholes, E);
  v("scanxor", r.scanxor, E); v("housescan", r.housescan, E); v("glbview", r.glbview, E);
  v("t3rig", r.t3rig, E); v("camlens", r.camlens, E); v("map", r.map, A); v("surfaces", r.surfaces, A);
  v("scenes", r.scenes, A); v("playlist", r.playlist, A); v("output", r.output, A); v("scene", r.scene, A);
  v("photocam", r.photocam, E); v("outlines_unknown_cam_ok_for", r.outlines_unknown_cam_ok_for, E);
}

}  // namespace lw::fields
