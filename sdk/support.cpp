#include "sdk/internal/support.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <random>

#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "sdk/analytics_backend.h"

namespace sdk::detail {

std::string SdkLog::Line(std::string_view text) const {
  return settings_ ? tag_ + settings_->Scrub(text) : tag_ + std::string(text);
}
void SdkLog::Info(std::string_view text) const { engine::Log::Info(Line(text)); }
void SdkLog::Warning(std::string_view text) const { engine::Log::Warning(Line(text)); }
void SdkLog::Error(std::string_view text) const { engine::Log::Error(Line(text)); }

// The log gets the member settings_, because the parameter has already been moved from.
JsonLines::JsonLines(std::string path, std::shared_ptr<const Settings> settings, std::string tag)
    : path_(std::move(path)), settings_(std::move(settings)), log_(std::move(tag), settings_) {}

JsonLines::~JsonLines() {
  if (file_) std::fclose(file_);
}

// Walks the record recursively. An object is rebuilt because its keys may hold secrets too and
// cannot be renamed in place; the ordered type keeps the fields in their order. Numbers, booleans
// and null pass through as they are.
void JsonLines::Scrub(nlohmann::ordered_json& j) const {
  if (!settings_) return;
  if (j.is_string()) {
    j = settings_->Scrub(j.get_ref<const std::string&>());
  } else if (j.is_array()) {
    for (auto& e : j) Scrub(e);
  } else if (j.is_object()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
      nlohmann::ordered_json v = it.value();
      Scrub(v);
      out[settings_->Scrub(it.key())] = std::move(v);
    }
    j = std::move(out);
  }
}

// Takes the record by value because scrubbing rewrites it. The file is opened on the first record,
// so an unused log creates none. The first failure to open or write sets failed_, after which each
// call returns false without a new message.
bool JsonLines::Append(nlohmann::ordered_json record) {
  if (failed_) return false;
  if (!file_) {
    auto slash = path_.rfind('/');
    if (slash != std::string::npos) engine::Paths::EnsureDir(path_.substr(0, slash));
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) {
      failed_ = true;
      log_.Error("cannot open " + path_ + " for appending; its records are dropped from now on");
      return false;
    }
  }
  Scrub(record);
  std::string line = engine::JsonText(record);
  line += '\n';
  // Flushing each record hands it to the system before the call returns, so it does not sit in the
  // stdio buffer if the process dies.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    failed_ = true;
    log_.Error("cannot write " + path_ + "; its records are dropped from now on");
    return false;
  }
  ++lines_;
  return true;
}

// Counts UTF-8 characters, not bytes, so a cut does not split a sequence: "aéb" with maxChars 2
// returns the three bytes of "aé" and sets *cut to true.
std::string CutUtf8(std::string_view s, size_t maxChars, bool* cut) {
  size_t chars = 0, i = 0;
  while (i < s.size()) {
    if (chars == maxChars) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte counts as one character, which keeps the loop moving.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence broken off at the end shrinks to the bytes that are left.
    if (i + len > s.size()) len = s.size() - i;
    i += len;
    ++chars;
  }
  if (cut) *cut = i < s.size();
  return std::string(s.substr(0, i));
}

bool IsIdentifier(std::string_view s, size_t maxLength) {
  if (s.empty() || s.size() > maxLength) return false;
  // Plain ASCII ranges keep the answer independent of the locale. "level_1" passes; "1level" and
  // "_level" do not.
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

std::string UtcStamp() {
  using namespace std::chrono;
  // Seconds and milliseconds come from one clock reading, so the two parts belong together.
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
}

namespace {
std::optional<std::string>& RunIdSlot() {
  static std::optional<std::string> id;
  return id;
}
}  // namespace

// The reference is to the slot itself, so a caller that must keep an id across SeedRunId has to
// copy it.
const std::string& RunId() {
  auto& id = RunIdSlot();
  if (!id) id = fmt::format("{:08x}", std::random_device{}());
  return *id;
}

}  // namespace sdk::detail

namespace sdk {

// Replaces the id even if one was already drawn; the same seed gives the same id. The cast through
// uint32_t stops sign extension, so -1 enters as 0xffffffff.
void SeedRunId(int seed) {
  // splitmix64's finaliser: neighbouring seeds give unrelated-looking ids.
  uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(seed)) + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The low 32 bits fill the same eight hex digits as a random id.
  detail::RunIdSlot() = fmt::format("{:08x}", static_cast<uint32_t>(z));
}

}  // namespace sdk
