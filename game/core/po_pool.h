// An object pool with a full set of life-cycle hooks. Items are handles (pointers or
// reference-like values); "none" is a value-initialised T. The pool never destroys an item
// itself: its OnDestroy hooks do, when the pool is disposed.
//
// Decisions:
// - Items are reused most-recently-released first (stock is a stack).
// - Hook events are created on first access, as their properties promise; invoking a hook that
//   was never accessed costs nothing.
// - Release of an item that is not on loan (twice, or foreign) is ignored.
// - Two kinds of limit. PoPool(capacity) makes at most `capacity` items and refuses Get beyond
//   that (the gum's links rely on the refusal). PoPool(initial, KeepAtMost{n}) never refuses: it
//   reserves room for `initial` items, makes more on demand, and keeps at most n returned items
//   ready; one released beyond that is destroyed at once (destroy hooks) and no longer counted.
#pragma once

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "game/core/event.h"

namespace Moldwork {

template <class T>
class PoPool {
 public:
  static constexpr int DEFAULT_CAPACITY = 16;
  using Hook = Event<T>;

  struct KeepAtMost {
    int count;
  };

  explicit PoPool(int capacity = DEFAULT_CAPACITY) : Capacity(capacity) { Reserve(capacity); }
  PoPool(int initial, KeepAtMost keep) : Capacity(INT_MAX), MaxKept(std::max(0, keep.count)) { Reserve(initial); }
  ~PoPool() = default;
  PoPool(const PoPool&) = delete;
  PoPool& operator=(const PoPool&) = delete;

  int Capacity;
  int MaxKept = INT_MAX;  // returned items kept ready; more are destroyed on release
  int Count = 0;
  std::function<T()> CreateFunction;
  bool IsDisposed = false;

  Hook& OnInit() { return hook(onInit); }
  Hook& OnPreGet() { return hook(onPreGet); }
  Hook& OnGet() { return hook(onGet); }
  Hook& OnPostGet() { return hook(onPostGet); }
  Hook& OnPreRelease() { return hook(onPreRelease); }
  Hook& OnRelease() { return hook(onRelease); }
  Hook& OnPostRelease() { return hook(onPostRelease); }
  Hook& OnPreDestroy() { return hook(onPreDestroy); }
  Hook& OnDestroy() { return hook(onDestroy); }
  Hook& OnPostDestroy() { return hook(onPostDestroy); }

  T Get() {
    if (IsDisposed) return T{};
    T item{};
    if (!stock.empty()) {
      item = stock.back();
      stock.pop_back();
    } else {
      if (Count >= Capacity) return T{};
      item = ProcessFactory();
    }
    ProcessGet(item);
    return item;
  }

  void Release(const T& item) {
    if (IsDisposed) return;
    auto it = std::find(loan.begin(), loan.end(), item);
    if (it == loan.end()) return;
    ProcessRelease(it);
  }

  // Removes a loaned item without hooks (its owner found it broken and destroyed it); the pool
  // may make a new one in its place.
  void Forget(const T& item) {
    auto it = std::find(loan.begin(), loan.end(), item);
    if (it == loan.end()) return;
    loan.erase(it);
    --Count;
  }

  void Dispose() {
    if (IsDisposed) return;
    IsDisposed = true;
    auto loaned = loan;
    auto stocked = stock;
    for (auto& item : loaned) ProcessDestroy(item);
    for (auto it = stocked.rbegin(); it != stocked.rend(); ++it) ProcessDestroy(*it);
    loan.clear();
    stock.clear();
    for (auto* h : {&onInit, &onPreGet, &onGet, &onPostGet, &onPreRelease, &onRelease, &onPostRelease, &onPreDestroy,
                    &onDestroy, &onPostDestroy}) {
      if (*h) (*h)->RemoveAllListeners();
      h->reset();
    }
    loan.shrink_to_fit();
    stock.shrink_to_fit();
  }

  // Read-only views (tests, diagnostics).
  const std::vector<T>& Loaned() const { return loan; }
  int StockCount() const { return static_cast<int>(stock.size()); }

 private:
  T ProcessFactory() {
    T item = CreateFunction ? CreateFunction() : T{};
    Invoke(onInit, item);
    ++Count;
    return item;
  }
  void ProcessGet(const T& item) {
    loan.push_back(item);
    Invoke(onPreGet, item);
    Invoke(onGet, item);
    Invoke(onPostGet, item);
  }
  void Reserve(int n) {
    stock.reserve(static_cast<size_t>(std::max(0, n)));
    loan.reserve(static_cast<size_t>(std::max(0, n)));
  }
  void ProcessRelease(typename std::vector<T>::iterator it) {
    T item = *it;
    loan.erase(it);
    if (static_cast<int>(stock.size()) >= MaxKept) {
      --Count;
      ProcessDestroy(item);
      return;
    }
    stock.push_back(item);
    Invoke(onPreRelease, item);
    Invoke(onRelease, item);
    Invoke(onPostRelease, item);
  }
  void ProcessDestroy(const T& item) {
    Invoke(onPreDestroy, item);
    Invoke(onDestroy, item);
    Invoke(onPostDestroy, item);
  }
  static void Invoke(const std::unique_ptr<Hook>& h, const T& item) {
    if (h) h->Invoke(item);
  }
  static Hook& hook(std::unique_ptr<Hook>& h) {
    if (!h) h = std::make_unique<Hook>();
    return *h;
  }

  std::vector<T> stock;  // top = back
  std::vector<T> loan;
  std::unique_ptr<Hook> onInit, onPreGet, onGet, onPostGet, onPreRelease, onRelease, onPostRelease, onPreDestroy,
      onDestroy, onPostDestroy;
};

}  // namespace Moldwork
