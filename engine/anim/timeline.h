// Timelines: a content asset of activation, animation and audio tracks, and the player component
// that runs one on the object tree below it (the level-complete presentation is one).
//
// File format (content/<path>.json):
//   { "duration": 2.5,                                   optional: the last clip end
//     "tracks": [
//       { "type": "activation", "name": "Badge", "path": "Canvas/Badge",
//         "clips": [ { "start": 0, "duration": 2 } ] },
//       { "type": "animation", "name": "Pop", "path": "Canvas/Badge",
//         "clips": [ { "start": 0, "clip": "Animations/UI/BadgePop", "duration": 1,
//                      "clipIn": 0, "speed": 1 } ] },
//       { "type": "audio", "name": "Fanfare", "path": "Audio",
//         "clips": [ { "start": 0.1, "clip": "Lab/completed", "duration": 1.5, "volume": 1 } ] } ] }
//
// Decisions:
// - A track's target is the player's binding for the track's name if one is set, else the
//   object at "path" below the player ("" or no path = the player's own object).
// - Activation: the target is active while the time is inside one of the track's clips
//   (start <= t < end) and inactive elsewhere, each time the timeline is evaluated.
// - Animation: the clip under the time is sampled at (t - start) x speed + clipIn. Between and
//   around clips the nearest clip holds: before the first clip its first frame, after a clip its
//   last frame; so evaluating at time 0 always shows the first frame.
// - Audio plays only while the player is playing: entering a clip starts the target's
//   AudioSource (engine/audio) on that clip, at the offset into it; leaving the clip, Stop and
//   Pause stop it. Scrubbing with SetTime / Evaluate never makes sound. Audio clips are loaded
//   on first use. A target without an AudioSource gets one added the first time it is needed.
// - Time: game (scaled) time by default, unscaled or manual as set. The frame in which Play is
//   called shows the pose at the current time without advancing.
// - End: wrapMode None stops at the end (time stays at the duration, the last frame shows,
//   isPlaying turns false, endReached turns true, `stopped` fires); Hold stays at the end and
//   keeps playing; Loop wraps. Play after the end restarts from 0. Stop keeps the time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/assets/asset.h"
#include "engine/core/object.h"

namespace engine {

class AudioClip;
class AudioSource;

enum class TimelineTrackKind { Activation, Animation, Audio };

struct TimelineClip {
  double start = 0;
  double duration = 0;
  // Animation tracks.
  std::shared_ptr<AnimationClip> animation;
  double clipIn = 0;
  float speed = 1;
  // Audio tracks (loaded on first use).
  std::string audioPath;
  float volume = 1;
  mutable std::shared_ptr<AudioClip> audio;
  double end() const { return start + duration; }
};

struct TimelineTrack {
  TimelineTrackKind kind = TimelineTrackKind::Activation;
  std::string name;
  std::string path;
  bool muted = false;
  std::vector<TimelineClip> clips;  // sorted by start
};

class TimelineAsset : public Asset {
 public:
  double duration = 0;
  std::vector<TimelineTrack> tracks;

  // Loads the animation clips it names. Throws ContentError naming file and pointer.
  static std::shared_ptr<TimelineAsset> FromJson(const Json& j, const std::string& file);
};

enum class TimelineWrapMode { Hold, Loop, None };
enum class TimelineUpdateMode { GameTime, UnscaledGameTime, Manual };

struct TimelineBinding {
  std::string track;
  Ref<GameObject> target;
  void Serialize(Archive& ar);
};

class TimelinePlayer final : public Component {
 public:
  ~TimelinePlayer() override;

  const std::shared_ptr<TimelineAsset>& asset() const { return asset_; }
  // Replacing the asset stops playback and resets the time to 0.
  void SetAsset(std::shared_ptr<TimelineAsset> a);
  void SetBinding(const std::string& track, GameObject* target);

  double time() const { return time_; }
  // Moves the play head; the next evaluation (Evaluate or the next frame while playing) shows it.
  void SetTime(double t);
  double duration() const;
  TimelineWrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(TimelineWrapMode m) { wrapMode_ = m; }
  TimelineUpdateMode updateMode() const { return updateMode_; }
  void SetUpdateMode(TimelineUpdateMode m) { updateMode_ = m; }

  // Applies every track at the current time now.
  void Evaluate();
  void Play();
  void Pause();
  void Stop();
  bool isPlaying() const { return playing_; }
  // True once a None-wrapped playback has run to its end, until the next Play or SetTime.
  bool endReached() const { return endReached_; }

  // Called when playback stops: at the end (wrap None) or by Stop().
  std::function<void(TimelinePlayer&)> stopped;

  // One frame of the animation system: advances when playing (not in Manual mode) and evaluates.
  void Tick(float scaledDt, float unscaledDt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Fields: "asset", "playOnAwake", "wrapMode" (Hold|Loop|None), "updateMode"
  // (GameTime|UnscaledGameTime|Manual), "initialTime", "bindings" ([{"track", "target": "#id"}]).
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "TimelinePlayer"; }

 private:
  struct TrackState {
    Ref<GameObject> target;
    Transform* boundRoot = nullptr;
    int boundClip = -1;
    ClipBinding binding;
    int audioClip = -1;  // clip whose sound we started
    Ref<AudioSource> source;
  };
  GameObject* ResolveTarget(size_t track);
  void EvaluateTracks();
  void UpdateAudio();
  void StopAudio();
  void Finish();

  std::shared_ptr<TimelineAsset> asset_;
  std::vector<TimelineBinding> bindings_;
  std::vector<TrackState> state_;
  double time_ = 0;
  double initialTime_ = 0;
  bool playing_ = false;
  bool endReached_ = false;
  bool skipAdvance_ = false;
  bool playOnAwake_ = false;
  TimelineWrapMode wrapMode_ = TimelineWrapMode::None;
  TimelineUpdateMode updateMode_ = TimelineUpdateMode::GameTime;
};

}  // namespace engine
