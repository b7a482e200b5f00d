// The developer console overlay. In this product it is inert: the main system sets its IsActive
// flag at start-up and its logging entry points accept values without showing anything; the
// fields exist for development builds that draw it.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "engine/core/object.h"

namespace Moldwork {

class Console : public engine::Behaviour {
 public:
  // The single overlay, created on first access on a new object named "Console".
  static Console* Singleton();

  float opacity = 0.5f;
  engine::Color backgroundColor{0, 0, 0, 0};
  int fontSize = 32;
  engine::Color fontColor{1, 1, 1, 1};
  int maxLine = 32;
  std::deque<std::string> queue;
  std::map<std::string, std::string> dictionary;
  std::string value;
  std::string namedValue;

  bool IsActive() const { return isActive_; }
  void SetIsActive(bool a) { isActive_ = a; }

  void Log(const std::string& v) { (void)v; }
  void NamedLog(const std::string& name, const std::string& v) { (void)name, (void)v; }

  void Awake() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Console"; }

 private:
  static engine::Ref<Console>& instance();
  bool isActive_ = true;
};

}  // namespace Moldwork
