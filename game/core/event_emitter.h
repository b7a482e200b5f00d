// The process-wide publish/subscribe bus, keyed by the exact type of the payload. Objects inside
// a level talk through it without references to each other (sounds that enemies hear, where
// heads should look); every level clears it when it is destroyed.
//
// Decisions:
// - Listeners cannot be compared in C++, so On<T> returns an id that Off<T>(id) takes.
// - An emission walks a snapshot of T's listeners and skips those removed meanwhile; listeners
//   added during an emission first hear the next one. Registering the same callback twice makes
//   two listeners.
// - Capacity is the bucket count reserved by the next instance created (the shared instance is
//   made on first use and lives for the run).
#pragma once

#include <functional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Moldwork {

class EventEmitter {
 public:
  static constexpr int DEFAULT_CAPACITY = 8;
  using ListenerId = int;

  explicit EventEmitter(int capacity = DEFAULT_CAPACITY) { events.reserve(static_cast<size_t>(capacity)); }

  static EventEmitter& Singleton() {
    if (!instance()) instance() = new EventEmitter(Capacity());
    return *instance();
  }
  static int& Capacity() {
    static int capacity = DEFAULT_CAPACITY;
    return capacity;
  }

  template <class T>
  ListenerId On(std::function<void(const T&)> callback) {
    auto& e = events[std::type_index(typeid(T))];
    ListenerId id = ++nextId_;
    e.push_back({id, [cb = std::move(callback)](const void* p) { cb(*static_cast<const T*>(p)); }});
    return id;
  }
  template <class T>
  void Off(ListenerId id) {
    auto it = events.find(std::type_index(typeid(T)));
    if (it == events.end()) return;
    std::erase_if(it->second, [id](const Listener& l) { return l.id == id; });
  }
  template <class T>
  void Off() {
    events.erase(std::type_index(typeid(T)));
  }
  template <class T>
  void Emit(const T& data) {
    auto it = events.find(std::type_index(typeid(T)));
    if (it == events.end() || it->second.empty()) return;
    auto snapshot = it->second;
    for (auto& l : snapshot)
      if (StillListening(typeid(T), l.id)) l.fn(&data);
  }
  template <class T>
  bool Has() const {
    return Count<T>() > 0;
  }
  template <class T>
  int Count() const {
    auto it = events.find(std::type_index(typeid(T)));
    return it == events.end() ? 0 : static_cast<int>(it->second.size());
  }
  void Clear() { events.clear(); }
  // Payload types with an event (tests and diagnostics).
  size_t EventCount() const { return events.size(); }

 private:
  struct Listener {
    ListenerId id;
    std::function<void(const void*)> fn;
  };
  bool StillListening(std::type_index t, ListenerId id) const {
    auto it = events.find(t);
    if (it == events.end()) return false;
    for (auto& l : it->second)
      if (l.id == id) return true;
    return false;
  }
  static EventEmitter*& instance() {
    static EventEmitter* i = nullptr;
    return i;
  }

  std::unordered_map<std::type_index, std::vector<Listener>> events;
  ListenerId nextId_ = 0;
};

}  // namespace Moldwork
