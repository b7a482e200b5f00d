/*
 * Turns timeline JSON into tracks of clips sorted by start, and plays them on the objects they
 * name. Players register with the animation system in OnEnable; a playing one moves its play head
 * in Tick, settles what happens at the end, then lets EvaluateTracks set poses and active flags
 * and UpdateAudio start or stop sounds. Both work from the absolute time, so the play head may
 * jump. Per-track state remembers found targets, the bound animation clip and the sound in
 * progress; it is indexed like the asset's tracks, so it has to be cleared when the asset changes.
 */
#include "engine/anim/timeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// A missing key gives the default, but a key holding another type, null included, is an error. A
// mistyped value is so reported with its pointer instead of quietly becoming the default.
double Num(const Json& o, const char* key, double def, const std::string& file, const std::string& ptr) {
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (!it->is_number()) ThrowExpected(file, ptr + "/" + key, "a number", *it);
  return it->get<double>();
}

std::string Str(const Json& o, const char* key, const std::string& file, const std::string& ptr) {
  auto it = o.find(key);
  if (it == o.end()) return "";
  if (!it->is_string()) ThrowExpected(file, ptr + "/" + key, "a string", *it);
  return it->get<std::string>();
}

}  // namespace

std::shared_ptr<TimelineAsset> TimelineAsset::FromJson(const Json& j, const std::string& file) {
  if (!j.is_object()) ThrowExpected(file, "", "a timeline object", j);
  auto a = std::make_shared<TimelineAsset>();
  double lastEnd = 0;
  auto tracks = j.find("tracks");
  if (tracks != j.end()) {
    if (!tracks->is_array()) ThrowExpected(file, "/tracks", "an array of tracks", *tracks);
    for (size_t i = 0; i < tracks->size(); ++i) {
      const Json& t = (*tracks)[i];
      std::string p = "/tracks/" + std::to_string(i);
      if (!t.is_object()) ThrowExpected(file, p, "a track object", t);
      TimelineTrack track;
      std::string type = Str(t, "type", file, p);
      if (type == "activation")
        track.kind = TimelineTrackKind::Activation;
      else if (type == "animation")
        track.kind = TimelineTrackKind::Animation;
      else if (type == "audio")
        track.kind = TimelineTrackKind::Audio;
      else
        ThrowExpected(file, p + "/type", "\"activation\", \"animation\" or \"audio\"", t.value("type", Json()));
      track.name = Str(t, "name", file, p);
      track.path = Str(t, "path", file, p);
      if (auto m = t.find("muted"); m != t.end()) {
        if (!m->is_boolean()) ThrowExpected(file, p + "/muted", "a boolean", *m);
        track.muted = m->get<bool>();
      }
      // Bindings are matched by track name, so an unnamed track can still be bound through its
      // path.
      if (track.name.empty()) track.name = track.path;
      auto clips = t.find("clips");
      if (clips != t.end()) {
        if (!clips->is_array()) ThrowExpected(file, p + "/clips", "an array of clips", *clips);
        for (size_t k = 0; k < clips->size(); ++k) {
          const Json& c = (*clips)[k];
          std::string cp = p + "/clips/" + std::to_string(k);
          if (!c.is_object()) ThrowExpected(file, cp, "a clip object", c);
          TimelineClip clip;
          clip.start = Num(c, "start", 0, file, cp);
          // -1 stands for a duration that was not given, and a negative one in the file counts the
          // same. The branches below then derive a length or refuse the clip.
          double dur = Num(c, "duration", -1, file, cp);
          if (track.kind == TimelineTrackKind::Animation) {
            std::string path = Str(c, "clip", file, cp);
            if (path.empty()) ThrowExpected(file, cp, "an animation clip with \"clip\"", c);
            clip.animation = Resources::Load<AnimationClip>(path);
            if (!clip.animation)
              throw ContentError(fmt::format("{}: {}/clip: animation clip \"{}\" not found", file, cp, path));
            clip.clipIn = Num(c, "clipIn", 0, file, cp);
            clip.speed = static_cast<float>(Num(c, "speed", 1, file, cp));
            // The default runs from clipIn to the end of the animation at the clip's speed: length
            // 2, clipIn 0.5 and speed 1.5 give 1 s. A speed of zero or less gives 0, which also
            // avoids dividing by zero.
            if (dur < 0) dur = clip.speed > 0 ? std::max(0.0, (clip.animation->length - clip.clipIn) / clip.speed) : 0;
          } else if (track.kind == TimelineTrackKind::Audio) {
            clip.audioPath = Str(c, "clip", file, cp);
            if (clip.audioPath.empty()) ThrowExpected(file, cp, "an audio clip with \"clip\"", c);
            clip.volume = static_cast<float>(Num(c, "volume", 1, file, cp));
            // Only a missing duration makes the sound load here, because its length is needed.
            // Otherwise just the path is kept and UpdateAudio loads the sound when the play head
            // enters the clip.
            if (dur < 0) {
              clip.audio = Resources::Load<AudioClip>(clip.audioPath);
              if (!clip.audio)
                throw ContentError(
                    fmt::format("{}: {}: audio clip \"{}\" not found (give \"duration\" to load it later)", file, cp,
                                clip.audioPath));
              dur = clip.audio->length();
            }
          } else if (dur < 0) {
            ThrowExpected(file, cp, "an activation clip with \"duration\"", c);
          }
          clip.duration = dur;
          lastEnd = std::max(lastEnd, clip.end());
          track.clips.push_back(std::move(clip));
        }
        // EvaluateTracks takes the last clip whose start has passed, which is the latest one only
        // if clips are in start order. The stable sort keeps file order for equal starts, so there
        // the clip listed last wins.
        std::stable_sort(track.clips.begin(), track.clips.end(),
                         [](const TimelineClip& x, const TimelineClip& y) { return x.start < y.start; });
      }
      a->tracks.push_back(std::move(track));
    }
  }
  a->duration = Num(j, "duration", lastEnd, file, "");
  return a;
}

void TimelineBinding::Serialize(Archive& ar) {
  ar.Field("track", track);
  ar.Field("target", target);
}

// ---------------------------------------------------------------- player

TimelinePlayer::~TimelinePlayer() = default;

// Stop comes first because it needs the old state_ to silence sounds, and its callback still sees
// the old asset. state_ is cleared by hand since the size check in EvaluateTracks would miss a new
// asset with the same number of tracks.
void TimelinePlayer::SetAsset(std::shared_ptr<TimelineAsset> a) {
  if (playing_) Stop();
  asset_ = std::move(a);
  state_.clear();
  time_ = 0;
  endReached_ = false;
}

void TimelinePlayer::SetBinding(const std::string& track, GameObject* target) {
  for (auto& b : bindings_)
    if (b.track == track) {
      b.target.Reset(target);
      return;
    }
  bindings_.push_back({track, Ref<GameObject>(target)});
}

double TimelinePlayer::duration() const { return asset_ ? asset_->duration : 0.0; }

// Negative, infinite and NaN times become 0. Times past the end are kept as they are, and the next
// Tick while playing applies the wrap mode to them.
void TimelinePlayer::SetTime(double t) {
  time_ = std::isfinite(t) ? std::max(0.0, t) : 0.0;
  endReached_ = false;
}

// A binding wins even when its target is null or gone: the path is not tried then. A target found
// by path is cached, and looked up again on later calls as long as there is none.
GameObject* TimelinePlayer::ResolveTarget(size_t i) {
  const TimelineTrack& track = asset_->tracks[i];
  TrackState& s = state_[i];
  for (auto& b : bindings_)
    if (b.track == track.name) return b.target.get();
  if (!s.target) {
    Transform* t = transform()->Find(track.path);
    s.target.Reset(t ? t->gameObject() : nullptr);
  }
  return s.target.get();
}

void TimelinePlayer::Evaluate() {
  if (!asset_) return;
  EvaluateTracks();
}

// Needs a non-null asset_, which the callers check. It leaves audio alone, so Evaluate can show
// any time without sound.
void TimelinePlayer::EvaluateTracks() {
  if (state_.size() != asset_->tracks.size()) state_.assign(asset_->tracks.size(), TrackState{});
  for (size_t i = 0; i < asset_->tracks.size(); ++i) {
    const TimelineTrack& track = asset_->tracks[i];
    if (track.muted || track.clips.empty()) continue;
    GameObject* target = ResolveTarget(i);
    if (!target) continue;
    if (track.kind == TimelineTrackKind::Activation) {
      bool on = false;
      // The end is exclusive, so clips 0 to 2 and 2 to 3 join without a gap. A clip ending exactly
      // at the timeline's duration is already off in the final frame that Finish shows.
      for (auto& c : track.clips)
        if (time_ >= c.start && time_ < c.end()) on = true;
      if (target->activeSelf() != on) target->SetActive(on);
    } else if (track.kind == TimelineTrackKind::Animation) {
      // The clip under the play head, else the last one that has started, else the first.
      int idx = 0;
      for (size_t k = 0; k < track.clips.size(); ++k)
        if (track.clips[k].start <= time_) idx = static_cast<int>(k);
      const TimelineClip& c = track.clips[static_cast<size_t>(idx)];
      TrackState& s = state_[i];
      // A ClipBinding belongs to one clip and one root, so it is rebuilt only when either changes,
      // not each frame.
      if (s.boundClip != idx || s.boundRoot != target->transform()) {
        s.binding = ClipBinding(c.animation, target->transform());
        s.boundClip = idx;
        s.boundRoot = target->transform();
      }
      // Clamping to the clip's span is what holds the first and last frames. With start 1,
      // duration 2, clipIn 0.5 and speed 2, time 2 samples 2.5, time 5 samples 4.5 and time 0
      // samples 0.5.
      double local = std::clamp(time_ - c.start, 0.0, c.duration) * c.speed + c.clipIn;
      s.binding.Apply(c.animation->LocalTime(static_cast<float>(local)));
    }
  }
}

void TimelinePlayer::UpdateAudio() {
  if (!asset_) return;
  if (state_.size() != asset_->tracks.size()) state_.assign(asset_->tracks.size(), TrackState{});
  for (size_t i = 0; i < asset_->tracks.size(); ++i) {
    const TimelineTrack& track = asset_->tracks[i];
    if (track.kind != TimelineTrackKind::Audio || track.muted) continue;
    TrackState& s = state_[i];
    int under = -1;
    for (size_t k = 0; k < track.clips.size(); ++k)
      if (time_ >= track.clips[k].start && time_ < track.clips[k].end()) under = static_cast<int>(k);
    // Sounds are touched only when the play head enters or leaves a clip. A jump inside the same
    // clip leaves the sound running where it is.
    if (under == s.audioClip) continue;
    if (s.audioClip >= 0 && s.source) s.source->Stop();
    // Recorded before loading and target lookup, so a clip that cannot play is tried once per
    // entry and not every frame.
    s.audioClip = under;
    if (under < 0) continue;
    const TimelineClip& c = track.clips[static_cast<size_t>(under)];
    if (!c.audio) c.audio = Resources::Load<AudioClip>(c.audioPath);
    GameObject* target = ResolveTarget(i);
    if (!c.audio || !target) continue;
    AudioSource* src = target->GetComponent<AudioSource>();
    if (!src) src = target->AddComponent<AudioSource>();
    s.source.Reset(src);
    if (src->clip() != c.audio) src->SetClip(c.audio);
    src->SetVolume(c.volume);
    double offset = time_ - c.start;
    if (offset >= c.audio->length()) continue;  // the sound would already be over
    src->SetTime(static_cast<float>(offset));
    src->Play();
  }
}

// Resetting audioClip to -1 makes the next UpdateAudio treat the clip under the play head as newly
// entered, so a resumed timeline picks its sound up at the right offset.
void TimelinePlayer::StopAudio() {
  for (auto& s : state_) {
    if (s.audioClip >= 0 && s.source) s.source->Stop();
    s.audioClip = -1;
  }
}

// At or past the end playback restarts from 0, otherwise it resumes where it was. The pose is
// applied at once when the component is active, and skipAdvance_ keeps the next Tick from moving
// on before that pose has been shown.
void TimelinePlayer::Play() {
  if (!asset_) return;
  if (endReached_ || time_ >= duration()) time_ = 0;
  endReached_ = false;
  playing_ = true;
  skipAdvance_ = true;
  if (isActiveAndEnabled()) {
    EvaluateTracks();
    UpdateAudio();
  }
}

void TimelinePlayer::Pause() {
  playing_ = false;
  StopAudio();
}

// The callback fires only if the player was playing, so Stop after Pause or a second Stop is
// silent.
void TimelinePlayer::Stop() {
  bool was = playing_;
  playing_ = false;
  StopAudio();
  if (was && stopped) stopped(*this);
}

// The callback comes last, when all state is settled, so it may call Play to start over; Tick
// returns right after this and does not disturb the restart.
void TimelinePlayer::Finish() {
  time_ = duration();
  EvaluateTracks();
  playing_ = false;
  endReached_ = true;
  StopAudio();
  if (stopped) stopped(*this);
}

// Manual mode skips only the advance. The end check and evaluation still run, so a time set past
// the duration finishes, holds or wraps as usual.
void TimelinePlayer::Tick(float scaledDt, float unscaledDt) {
  if (!playing_ || !asset_) return;
  if (skipAdvance_) {
    skipAdvance_ = false;
  } else if (updateMode_ != TimelineUpdateMode::Manual) {
    time_ += updateMode_ == TimelineUpdateMode::GameTime ? scaledDt : unscaledDt;
  }
  double d = duration();
  if (time_ >= d) {
    if (wrapMode_ == TimelineWrapMode::None) {
      Finish();
      return;
    }
    if (wrapMode_ == TimelineWrapMode::Hold) {
      time_ = d;
    } else {
      // The overshoot carries into the next pass: 2.6 with a duration of 2.5 continues at about
      // 0.1. A zero duration stays at 0, as fmod by zero gives NaN.
      time_ = d > 0 ? std::fmod(time_, d) : 0.0;
      StopAudio();  // sounds start again with their clips on the next pass
    }
  }
  EvaluateTracks();
  UpdateAudio();
}

// An initial time at or past the duration makes Play start from 0.
void TimelinePlayer::Awake() {
  time_ = initialTime_;
  if (playOnAwake_) Play();
}

void TimelinePlayer::OnEnable() { world()->Service<AnimationSystem>().Add(this); }

// playing_ is left as it is, so a player disabled while playing carries on from the same time once
// enabled again.
void TimelinePlayer::OnDisable() {
  if (auto* s = world()->FindService<AnimationSystem>()) s->Remove(this);
  StopAudio();
}

void TimelinePlayer::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("asset", asset_);
  ar.Field("playOnAwake", playOnAwake_);
  // The names stand in the same order as the enum's values; keep the two in step.
  ar.EnumField("wrapMode", wrapMode_, {"Hold", "Loop", "None"});
  ar.EnumField("updateMode", updateMode_, {"GameTime", "UnscaledGameTime", "Manual"});
  ar.Field("initialTime", initialTime_);
  ar.Field("bindings", bindings_);
}

}  // namespace engine
