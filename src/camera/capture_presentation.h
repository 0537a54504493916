// The capture presentation: the gate that makes a rig's frame pair worth something. It binds a rig lease
// to one identity of the projector output (window, projector lifetime, player, project, renderer, project
// content, size), lets the caller request one pattern at a time under a key, records when the projector
// first painted that pattern, and pairs rig frames only for the current pattern, only after it was
// painted plus a settle time, and only while the binding still matches the live projector output.
// Platform-free; the application computes the live identity and confirms the paints.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/error.h"
#include "camera/capture_frames.h"
#include "render/show_output.h"

namespace lw {

class captureRigLease;

// The live projector output a binding belongs to. Player, Project and Renderer are the objects' serials
// (an address can be reused by a replacement); ProjectHash is the project content's digest and its path.
struct captureRenderIdentity {
  std::uintptr_t Window = 0;
  std::uint64_t Lifetime = 0;
  std::string Player, Project, Renderer, ProjectHash;
  int Width = 0, Height = 0;
  bool valid() const {
    return Window != 0 && Lifetime != 0 && !Player.empty() && !Project.empty() && !Renderer.empty() &&
           !ProjectHash.empty() && Width > 0 && Height > 0;
  }
  bool operator==(const captureRenderIdentity&) const = default;
};

struct capturePatternKey {
  std::int64_t Run = 0;
  std::int64_t Sequence = 0;
  std::string Digest;
  bool valid() const { return Run != 0 && Sequence > 0 && !Digest.empty(); }
  bool operator==(const capturePatternKey&) const = default;
};

// The SHA-256 of bytes in lower-case hex ("" when the digest fails).
std::string captureSha256Hex(std::string_view bytes);

// Run and sequence of the token and the SHA-256 (lower-case hex) of its eleven fields; the zero key when
// the token cannot be encoded.
capturePatternKey capturePatternTokenKey(const PatternToken& tok);

struct capturePresentedPair {
  captureStaticPair Pair;
  captureRenderIdentity Identity;
  capturePatternKey Token;
  CamTime PaintedAt{};
  std::uint64_t PaintSequence = 0;
};

class capturePresentation {
 public:
  // "invalid capture renderer binding" without a lease or with an invalid identity; "rig revoked" when the
  // lease is revoked or cancelled.
  static Result<std::shared_ptr<capturePresentation>> make(std::shared_ptr<captureRigLease> rig,
                                                           captureRenderIdentity identity);

  // Shows a pattern through commit (run while the gate's and the rig's locks are held).
  Status request(const capturePatternKey& key, CamTime at, const std::function<Status()>& commit,
                 const captureRenderIdentity& identity);
  // Records the first paint of the current pattern.
  void paint(const capturePatternKey& key, CamTime at, bool painted, const captureRenderIdentity& identity);
  Result<capturePresentedPair> pair(const captureRenderIdentity& identity, const capturePatternKey& key,
                                    std::chrono::nanoseconds settle, std::uint64_t afterLeft,
                                    std::uint64_t afterRight, CamTime now, std::chrono::nanoseconds maxAge);

  const captureRenderIdentity& identity() const { return identity_; }
  const std::shared_ptr<captureRigLease>& rig() const { return rig_; }

 private:
  capturePresentation(std::shared_ptr<captureRigLease> rig, captureRenderIdentity id)
      : rig_(std::move(rig)), identity_(std::move(id)) {}
  const std::shared_ptr<captureRigLease> rig_;
  const captureRenderIdentity identity_;
  // The following fields are protected by mu_ (taken before the rig lease's lock).
  std::mutex mu_;
  capturePatternKey requested_;
  CamTime requestedAt_{}, paintedAt_{};
  std::uint64_t paintSequence_ = 0;
};

}  // namespace lw
