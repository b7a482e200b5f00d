// The process-wide publish/subscribe bus, keyed by the exact type of the payload. Objects inside
// a level talk through it without references to each other (sounds that enemies hear, where
// heads should look); every level clears it when it is destroyed.
//
// Decisions:
// - Listeners cannot be compared in C++, so On<T> returns an id that Off<T>(id) takes; ids are
//   unique across payload types, so Off<T> with another type's id removes nothing.
// - Each payload type's listeners are an engine::Signal, with its rule: a listener removed
//   during an emission does not hear it, one added first hears the next emission, and a
//   listener may clear the bus (as a level does when it is destroyed) while an emission runs.
//   Registering the same callback twice makes two listeners.
// - Capacity is the bucket count reserved by the next instance created (the shared instance is
//   made on first use and lives for the run).
#pragma once

#include <functional>
#include <typeindex>
#include <unordered_map>

#include "engine/core/signal.h"

namespace Moldwork {

class EventEmitter {
 public:
  static constexpr int DEFAULT_CAPACITY = 8;
  using ListenerId = engine::ListenerId;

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
    return events[std::type_index(typeid(T))].Add(
        [cb = std::move(callback)](const void* p) { cb(*static_cast<const T*>(p)); });
  }
  template <class T>
  void Off(ListenerId id) {
    auto it = events.find(std::type_index(typeid(T)));
    if (it != events.end()) it->second.Remove(id);
  }
  template <class T>
  void Off() {
    events.erase(std::type_index(typeid(T)));
  }
  template <class T>
  void Emit(const T& data) {
    auto it = events.find(std::type_index(typeid(T)));
    if (it != events.end()) it->second.Invoke(&data);
  }
  template <class T>
  bool Has() const {
    return Count<T>() > 0;
  }
  template <class T>
  int Count() const {
    auto it = events.find(std::type_index(typeid(T)));
    return it == events.end() ? 0 : it->second.Count();
  }
  void Clear() { events.clear(); }
  // Payload types with an event (tests and diagnostics).
  size_t EventCount() const { return events.size(); }

 private:
  static EventEmitter*& instance() {
    static EventEmitter* i = nullptr;
    return i;
  }

  std::unordered_map<std::type_index, engine::Signal<const void*>> events;
};

}  // namespace Moldwork
