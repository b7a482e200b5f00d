// Shared plumbing of the stand-ins: scrubbed logging, JSON-lines files, wall-clock stamps.
// Internal to sdk/ (not part of its interface).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sdk/settings.h"

namespace sdk::detail {

// Log lines of one stand-in ("[sdk.ads] ..."), every line passed through Settings::Scrub.
class SdkLog {
 public:
  SdkLog(std::string tag, std::shared_ptr<const Settings> settings)
      : tag_("[sdk." + std::move(tag) + "] "), settings_(std::move(settings)) {}
  void Info(std::string_view text) const;
  void Warning(std::string_view text) const;
  void Error(std::string_view text) const;

 private:
  std::string Line(std::string_view text) const;
  std::string tag_;
  std::shared_ptr<const Settings> settings_;
};

// Appends one JSON object per line to a file, flushing each line so a crash loses at most the
// line being written. Every string value (keys of objects included) is scrubbed first.
class JsonLines {
 public:
  JsonLines(std::string path, std::shared_ptr<const Settings> settings, std::string tag);
  ~JsonLines();
  JsonLines(const JsonLines&) = delete;
  JsonLines& operator=(const JsonLines&) = delete;

  bool Append(nlohmann::ordered_json record);
  const std::string& path() const { return path_; }
  int64_t lines() const { return lines_; }

 private:
  void Scrub(nlohmann::ordered_json& j) const;
  std::string path_;
  std::shared_ptr<const Settings> settings_;
  SdkLog log_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int64_t lines_ = 0;
};

// The first `maxChars` UTF-8 characters of `s` (never splits a character); `cut` tells whether
// anything was dropped.
std::string CutUtf8(std::string_view s, size_t maxChars, bool* cut = nullptr);
// Letters, digits and '_', starting with a letter, 1..maxLength characters.
bool IsIdentifier(std::string_view s, size_t maxLength);

// "2025-01-31T12:34:56.789Z"
std::string UtcStamp();
// A short random id for one run of the process, to tell runs apart in appended files.
const std::string& RunId();

}  // namespace sdk::detail
