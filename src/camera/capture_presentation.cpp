#include "camera/capture_presentation.h"

#include <openssl/evp.h>

#include "base/format.h"
#include "base/json_record.h"
#include "camera/capture_rig.h"

namespace lw {

namespace {

// The token as its digest covers it: the eleven fields in order.
struct TokenFields {
  PatternToken t;
};
template <class IO>
void jsonFields(IO& io, TokenFields& f) {
  io("RunID", f.t.RunID);
  io("Seq", f.t.Seq);
  io("Kind", f.t.Kind);
  io("Axis", f.t.Axis);
  io("Bit", f.t.Bit);
  io("Inverse", f.t.Inverse);
  io("Xor", f.t.Xor);
  io("Phase", f.t.Phase);
  io("Freq", f.t.Freq);
  io("ProjW", f.t.ProjW);
  io("ProjH", f.t.ProjH);
}

}  // namespace

std::string captureSha256Hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) return "";
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) hex += format("%02x", unsigned(md[i]));
  return hex;
}

capturePatternKey capturePatternTokenKey(const PatternToken& tok) {
  auto text = json::marshal(TokenFields{tok});
  if (!text) return {};
  std::string digest = captureSha256Hex(*text);
  if (digest.empty()) return {};
  return {tok.RunID, tok.Seq, std::move(digest)};
}

Result<std::shared_ptr<capturePresentation>> capturePresentation::make(std::shared_ptr<captureRigLease> rig,
                                                                       captureRenderIdentity identity) {
  if (!rig || !identity.valid()) return fail("invalid capture renderer binding");
  {
    std::lock_guard lk(rig->mu);
    if (rig->revokedLocked()) return fail("rig revoked");
  }
  return std::shared_ptr<capturePresentation>(new capturePresentation(std::move(rig), std::move(identity)));
}

Status capturePresentation::request(const capturePatternKey& key, CamTime at, const std::function<Status()>& commit,
                                    const captureRenderIdentity& identity) {
  std::lock_guard gate(mu_);
  std::lock_guard lease(rig_->mu);
  if (rig_->revokedLocked() || identity != identity_ || !key.valid() || at == CamTime{} || !commit) {
    return fail("invalid or stale pattern request");
  }
  if (requested_.valid() && (key.Run != requested_.Run || key.Sequence <= requested_.Sequence)) {
    return fail("pattern run changed or sequence reused");
  }
  if (Status st = commit(); !st) return st;
  requested_ = key;
  requestedAt_ = at;
  paintedAt_ = CamTime{};
  return {};
}

void capturePresentation::paint(const capturePatternKey& key, CamTime at, bool painted,
                                const captureRenderIdentity& identity) {
  std::lock_guard gate(mu_);
  std::lock_guard lease(rig_->mu);
  if (!painted || rig_->revokedLocked() || identity != identity_ || key != requested_ || !key.valid() ||
      at < requestedAt_) {
    return;
  }
  if (paintedAt_ == CamTime{}) {
    paintedAt_ = at;
    ++paintSequence_;
  }
}

Result<capturePresentedPair> capturePresentation::pair(const captureRenderIdentity& identity,
                                                       const capturePatternKey& key, std::chrono::nanoseconds settle,
                                                       std::uint64_t afterLeft, std::uint64_t afterRight, CamTime now,
                                                       std::chrono::nanoseconds maxAge) {
  std::lock_guard gate(mu_);
  if (identity != identity_ || key != requested_ || !key.valid() || paintedAt_ == CamTime{} ||
      settle < std::chrono::nanoseconds(0)) {
    return fail("pattern not painted by bound renderer");
  }
  const capturePatternEpoch epoch{key.Digest, paintedAt_ + std::chrono::duration_cast<CamTime::duration>(settle),
                                  rig_->generation};
  auto p = rig_->pair(epoch, afterLeft, afterRight, now, maxAge);
  if (!p) return fail(p.error());
  return capturePresentedPair{std::move(*p), identity_, key, paintedAt_, paintSequence_};
}

}  // namespace lw
