// The project document: one room's map, surfaces, scenes, playlist, output corrections and the references
// to the side files other features produce. Plain value records; the JSON keys are listed beside each field
// in the order they are written (see project_json.h for the encoding).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/cam_lens_intr.h"
#include "base/json.h"

namespace lw {

// A list that can be absent (written as null) or present, possibly empty (written as []). Lists whose key
// is left out when empty are plain vectors.
template <class T>
using List = std::optional<std::vector<T>>;

using Point = std::array<double, 2>;  // x, then y
using Points = List<Point>;
using Size2 = std::array<std::int64_t, 2>;
using Mat9 = std::array<double, 9>;  // 3 x 3 in row order
using StrMap = std::map<std::string, std::string>;

// An RFC 3339 time stamp kept as its canonical text; empty means the zero time.
struct Time {
  std::string text;
  bool operator==(const Time&) const = default;
};

// Identity of one record in memory. A copy is another record and gets a fresh identity; assigning
// content into an existing record keeps that record's identity.
class RecordId {
 public:
  RecordId() : id_(next()) {}
  RecordId(const RecordId&) : id_(next()) {}
  RecordId& operator=(const RecordId&) { return *this; }
  std::uint64_t value() const { return id_; }

 private:
  static std::uint64_t next();
  std::uint64_t id_;
};

struct Pair {
  Point c{};  // c: camera view
  Point p{};  // p: projector pixels
};

struct AnalyticRef {  // analytic
  std::string File, Digest, PairsSig;
};

struct ZeziRef {  // zezi
  std::string File;
  std::int64_t At = 0;
  std::int64_t Version = 0;
  std::string PairsSig;
  double RMS = 0;
};

struct MapCfg {
  json::RawJSON car_scan;  // omitted when empty
  std::optional<AnalyticRef> analytic;
  std::string mode;
  std::array<Point, 4> manual{};
  std::array<Point, 4> manualSrc{};
  List<Pair> pairs;
  bool local = false;
  double sigma = 0;
  bool warp = false;
  double warpSigma = 0, warpLam = 0;
  double roughRms = 0;
  double roughHold = 0;
  bool badCal = false;
  std::string badWhy;
  Size2 projRes{};
  double k1 = 0, k2 = 0;
  double kAspect = 0;
  std::optional<ZeziRef> zezi;

  // True when car_scan, trimmed, is neither empty nor the literal null.
  bool hasRetiredVehicleData() const;
};

struct BrightAuto {  // brightauto
  std::string preset;
  double secs = 0;
  double depth = 0;  // omitted when empty
};

struct Playlist {
  bool auto_ = false;  // auto
  double crossfade = 0;
  bool shuffle = false;
  std::int64_t loop_n = 0;
};

struct Output {
  double brightness = 0;
  double gamma = 0;
  std::int64_t display = 0;
  std::string colorcube;
  std::optional<BrightAuto> brightauto;
};

struct StudioCrop {  // studio_crop
  std::int64_t W = 0, H = 0, X = 0, Y = 0, CW = 0, CH = 0;
};

struct StudioBinding {  // studio_binding
  std::string Project, Photo, Surface, Geometry, SourcePath, ProjectPath;
  std::int64_t PhotoW = 0, PhotoH = 0;
  std::string mapping, envelope;  // omitted when empty
};

struct GaragePanels {  // garage_panels
  std::int64_t rows = 0, columns = 0;
};

struct MediaSrc {  // src
  std::string kind, url;
  std::string url2;  // omitted when empty
};

struct Phys {  // phys: every field omitted when empty
  bool cpu_material = false;
  std::string pixel_options;
  std::vector<std::string> pixel_obstacles;
  bool depth_3d_aware = false;
  bool shared = false;
  double amount = 0, gravity = 0, wind = 0, fill = 0;
  bool noloop = false, noboxes = false, tint = false;
  std::int64_t seed = 0;
  std::int64_t species = 0;
  std::string character;
  double anchor_x = 0, anchor_y = 0;
  std::string quality;
  std::vector<double> vx;
};

struct Assign {
  bool depth_relief = false;
  std::optional<StudioCrop> studio_crop;
  std::optional<StudioBinding> studio_binding;
  std::string studio_image_sha;
  std::optional<GaragePanels> garage_panels;
  std::string type;
  std::string id;
  std::string c1, c2;
  double scale = 0, speed = 0, inten = 0;
  double angle = 0;
  bool reverse = false;
  double hold_sec = 0;
  std::optional<MediaSrc> src;  // null when absent
  std::string fit;
  std::optional<Phys> phys;
  std::string phys_over;
};

struct MaskPic {  // mask
  std::string file;
  std::string raw;  // omitted when empty
  Size2 origin{};
  std::int64_t iw = 0, ih = 0;
};

struct DoorCapture {
  std::string source_kind;  // omitted when empty
  Time retained_conservative_at;
  std::int64_t version = 0;
  std::string photo_path, source_hash, camera_id, session_id;
  std::int64_t sequence = 0;
  Time host_received;
  std::int64_t W = 0, H = 0;
};

struct DoorMask {
  std::string source_hash, mask_hash;
  std::optional<MaskPic> mask;  // null when absent
};

struct DoorPrep {  // door_preparation, door_outline
  std::int64_t character_turns = 0;
  std::int64_t version = 0;
  std::optional<DoorCapture> capture;  // null when absent
  std::optional<DoorMask> mask;        // null when absent
  Points corners;
  std::string backdrop;
  bool window = false, portal = false, portal_cover = false;
  std::int64_t portal_position = 0;
  std::string character;
};

struct Scene {
  std::optional<DoorPrep> door_preparation;
  std::string id;
  std::string name;
  double duration = 0;
  double fade_in = 0, fade_out = 0;
  std::string ease, look, title, title_anim, title_pos, title_color;
  double dim = 0;
  std::string trans;
  double trans_dur = 0;
  std::int64_t beats_every = 0;
  bool skip = false, hold = false;
  std::optional<std::map<std::string, Assign>> assign;  // null when absent

  // trans_dur when above zero, else def.
  double transDurOr(double def) const { return trans_dur > 0 ? trans_dur : def; }
};

struct AIObservation {
  std::string src, status, scope;
  json::RawJSON id;  // any JSON value; omitted when empty
  std::string raw_label;
  StrMap desc;
  double score = 0;
};

struct AIRelation {
  std::string status, scope;
  std::int64_t subj = 0, obj = 0;
  std::string predicate, subj_id, obj_id, subj_label, obj_label, subj_raw, obj_raw, src;
};

struct AIContext {  // ai_context: every key omitted when empty
  StrMap desc;
  std::string desc_src;
  std::vector<AIObservation> observations;
  std::vector<AIRelation> relations;
};

struct PumpkinLook {  // pumpkin_outline
  std::string speaker, dialogue_group, sequence_id;  // omitted when empty
  Points projector_poly;
  std::string theme, personality;
};

struct MaskRing {
  Points outer;
  std::vector<std::vector<Point>> holes;  // omitted when empty
};

struct DepthStats {
  double median = 0, p10 = 0, p90 = 0;
};

struct ObjectReading {  // read: every key omitted when empty
  std::string category, frame, material;
  std::vector<std::string> roles;
  std::string source, cls;
};

struct PGeom {
  double f = 0, cx = 0, cy = 0;
  Mat9 r{};
};

struct T3Ref {  // t3
  std::string lutfile;
  std::string lutsha256;  // omitted when empty
  std::string scanid;
  std::int64_t projw = 0, projh = 0;
  std::string shape;
  double aspect = 0;
  std::int64_t covered = 0, verts = 0;
  double rmsproj = 0, p95proj = 0;
  std::string lens;
  std::string scale;  // omitted when empty
  std::string grade;
  std::string why;  // omitted when empty
  std::int64_t at = 0;
  std::optional<PGeom> pgeom;
};

struct T3Glb {  // t3glb
  std::string glbfile, forlut, uvlut;
  std::string texfile;  // omitted when empty
  double rmsrel = 0, inliers = 0;
  std::int64_t covered = 0;
  bool ambiguous = false;
  std::int64_t at = 0;
};

struct SurfCal {  // cal
  List<Pair> pairs;
};

struct Surface {
  std::optional<AIContext> ai_context;
  std::optional<PumpkinLook> pumpkin_outline;
  std::optional<DoorPrep> door_outline;
  bool vc_colour = false;
  std::string id;
  std::string name;
  std::string cls;
  Points poly;
  Points quad;
  std::optional<bool> visible_;  // visible; null reads as visible
  bool cutouts = false;
  bool muted = false;
  bool occluder = false;
  double feather = 0;
  std::optional<double> brightness, opacity;
  std::vector<MaskRing> rings;
  std::optional<MaskPic> mask;
  std::optional<Mat9> scene_corr;
  std::optional<DepthStats> depth;
  bool tiny = false, edge_trunc = false, uncertain = false;
  std::string grouped_under, parent;
  bool outside_lit = false;
  bool covdark = false;
  std::string scene_label;
  std::vector<Point> orig_poly, orig_quad;
  bool locked = false;
  std::optional<ObjectReading> read;
  std::string mapping;
  std::optional<T3Ref> t3;
  std::int64_t rev = 0;
  std::optional<SurfCal> cal;  // null when absent
  std::optional<T3Glb> t3glb;
  std::string t3relief;
  bool t3even = false;

  bool visible() const { return !visible_.has_value() || *visible_; }
};

struct SplitProposal {
  std::string a, b;
  double gap = 0;
};

struct DepthRef {  // depthprior
  std::string photo_authoring_sha256, alignment, authoring_sha256, source_file, source_sha256, data_sha256;
  std::int64_t source_w = 0, source_h = 0;
  std::string file, variant, units, convention;
  std::int64_t iw = 0, ih = 0;
  std::string device;
};

struct DepthBump {
  std::array<double, 4> rect{};
  double maxproudm = 0, coverpct = 0;
};

struct DepthMetricRef {  // depthmetric
  std::string file;
  std::string normals;  // omitted when empty
  std::string variant, units;
  std::int64_t iw = 0, ih = 0, at = 0;
  std::vector<DepthBump> bumps;  // omitted when empty
};

struct CaptureRec {
  std::string ID, CameraID, RigID, CalibrationID, SceneID;
  Time At;
  std::int64_t Width = 0, Height = 0;
};

struct CaptureEvidence {
  std::string capture_epoch, calibration_digest;
  std::string calibration_digest_k0, movement_generation;  // omitted when empty
  CaptureRec source, end;
  std::string source_photo, source_sha256, session_id;
};

struct ScanRef {  // scan
  std::optional<CaptureEvidence> capture_evidence;
  std::string xfile, yfile, conffile;
  std::string xrfile, yrfile;  // omitted when empty
  std::int64_t bitsx = 0, bitsy = 0, projw = 0, projh = 0, camw = 0, camh = 0;
  double validfrac = 0, meanconf = 0;
  std::string mode, synthetic, gainfile;  // omitted when empty
  std::int64_t at = 0;
  std::int64_t verifn = 0;
  double verifmean = 0, verifworst = 0;
  std::int64_t verifat = 0;
  std::string verifcam;
  Size2 verifcamres{}, verifprojres{};
};

struct LitAreaRef {  // litarea
  Points hull;
  std::int64_t at = 0;
  double frac = 0;
  std::string cam, camid;  // omitted when empty
  Size2 camres{};
};

struct Relief {
  bool on = false;
  std::string dir;
};

struct Sensing {  // every key omitted when empty except touchaff
  bool body = false, handforces = false;
  double forcegain = 0;
  bool wave = false, handsup = false, jump = false, point = false, touch = false;
  double touchsens = 0;
  std::array<double, 6> touchaff{};
  std::int64_t touchcalat = 0;
  std::int64_t refindsec = 0;
  bool surfacedir = false;
};

struct Opening {
  std::string kind;
  double x = 0, y = 0, w = 0, h = 0, depth = 0;
  std::int64_t cells = 0;
};

struct HouseScanRef {  // housescan
  std::string glbfile, reliefpng;
  std::int64_t at = 0, vertices = 0, inliers = 0;
  double wallwm = 0, wallhm = 0, cellm = 0;
  List<Opening> proposals;
  double placeh = 0;         // omitted when empty
  std::int64_t placeat = 0;  // omitted when empty
};

struct GlbView {  // glbview
  std::string path;
  double Yaw = 0, Pitch = 0, Roll = 0, Zoom = 0, PanX = 0, PanY = 0;
  bool Match = false;
  double Opacity = 0;
  std::int64_t At = 0;
};

struct Intrinsics {
  double f = 0, cx = 0, cy = 0;
};

struct T3Rig {  // t3rig
  std::int64_t camw = 0, camh = 0, projw = 0, projh = 0;
  Intrinsics cam, proj;
  Mat9 r{};
  std::array<double, 3> t{};
  double k1 = 0, k2 = 0, kaspect = 0;  // omitted when empty
  std::string camsource;
  double camlensrms = 0;          // omitted when empty
  std::int64_t camlensviews = 0;  // omitted when empty
  std::string projsource;
  double baseline = 0;
  std::string scalenote;
  std::string scalesrc;  // omitted when empty
  bool flat = false;     // omitted when empty
  std::int64_t n = 0, inliers = 0;
  double sampsonrms = 0, rmsproj = 0, p95proj = 0, rmscam = 0;
  std::string scansha256, scandecodeversion;  // omitted when empty
  std::string scanid;
  std::int64_t at = 0;
};

// The measured camera lens saved with the project; the same record the camera profiles keep.
using CamLens = CamLensIntr;  // camlens

struct SceneSize {  // scene
  std::int64_t w = 0, h = 0;
};

struct Project {
  std::string vc_colour_run;
  std::optional<double> vc_comp_percent;
  std::string notes;
  std::string name;
  bool uncalibrated_show = false;
  std::int64_t visitormode = 0;
  std::optional<DepthRef> depthprior;
  std::optional<DepthMetricRef> depthmetric;
  std::vector<SplitProposal> depthprops;
  std::optional<ScanRef> scan;
  bool detect_whole_cam = false;
  std::optional<LitAreaRef> litarea;
  std::optional<Relief> relief;
  std::optional<Sensing> sensing;
  bool scanfillholes = false;
  bool scanxor = false;
  std::optional<HouseScanRef> housescan;
  std::optional<GlbView> glbview;
  std::optional<T3Rig> t3rig;
  std::optional<CamLens> camlens;
  MapCfg map;
  List<Surface> surfaces;
  List<Scene> scenes;
  Playlist playlist;
  Output output;
  SceneSize scene;
  std::string photocam;
  std::string outlines_unknown_cam_ok_for;

  RecordId ident;  // not stored

  // Saves the project to path (see project_store.h): hooks, encoding, atomic write. Callers that save the
  // live project hold the player's lock around the change and the save.
  Status save(const std::filesystem::path& path);

  std::size_t surfaceCount() const { return surfaces ? surfaces->size() : 0; }
  std::size_t sceneCount() const { return scenes ? scenes->size() : 0; }
  std::size_t pairCount() const { return map.pairs ? map.pairs->size() : 0; }
};

// True when the project has surfaces, is not a manual map with corners and has no measured pairs: it then
// plays on the normalised outlines.
bool uncalibratedShow(const Project* p);

}  // namespace lw
