// A bounded priority queue: its elements sit as a binary heap in an array of fixed size. With
// no comparer the element type's own order decides: type 0 pops the smallest first, any other
// type the largest first. A negative comparison means the first argument comes first.
//
// Decisions:
// - The capacity is fixed at construction. Pushing onto a full queue, and popping or peeking
//   an empty one, are refused (false / nothing) instead of reading or writing past the array.
// - An element equal to its parent stays below it, and on equal children the left one moves
//   up, so equal elements keep a stable heap shape.
// - Enumeration yields the elements in priority order and leaves the queue as it was, however
//   far the caller reads: the elements are taken out and put back before the first is yielded.
#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <vector>

namespace Moldwork {

template <class T>
class PriorityQueue {
 public:
  using Comparer = std::function<int(const T&, const T&)>;

  PriorityQueue(int maxSize, Comparer comparer) : _comparer(std::move(comparer)), _heap(Capacity(maxSize)) {}
  explicit PriorityQueue(int maxSize, int type = 0) : _type(type), _heap(Capacity(maxSize)) {}

  int Count() const { return _count; }
  int MaxSize() const { return static_cast<int>(_heap.size()); }

  bool Push(const T& x) {
    if (_sz >= MaxSize()) return false;
    int i = _sz;
    _count = ++_sz;
    while (i > 0) {
      int p = (i - 1) / 2;
      if (Compare(_heap[p], x) <= 0) break;
      _heap[i] = _heap[p];
      i = p;
    }
    _heap[i] = x;
    return true;
  }

  std::optional<T> Pop() {
    if (_sz == 0) return std::nullopt;
    _count = --_sz;
    T r = _heap[0];
    T x = _heap[_sz];
    int n = _sz, i = 0, c = 1;
    while (c < n) {
      if (c + 1 < n && Compare(_heap[c + 1], _heap[c]) < 0) c = c + 1;
      if (Compare(_heap[c], x) >= 0) break;
      _heap[i] = _heap[c];
      i = c;
      c = 2 * i + 1;
    }
    _heap[i] = x;
    return r;
  }

  std::optional<T> Peek() const {
    if (_sz == 0) return std::nullopt;
    return _heap[0];
  }

  bool Contains(const T& x) const {
    for (int i = 0; i < _sz; ++i)
      if (_heap[i] == x) return true;
    return false;
  }

  void Clear() {
    while (_count > 0) Pop();
  }

  // The elements in priority order; the queue keeps them all.
  std::vector<T> Elements() {
    std::vector<T> out;
    out.reserve(static_cast<size_t>(_count));
    while (auto x = Pop()) out.push_back(*x);
    for (const T& x : out) Push(x);
    return out;
  }
  std::vector<T> ToArray() { return Elements(); }

  int Compare(const T& x, const T& y) const {
    if (_comparer) return _comparer(x, y);
    auto o = _type == 0 ? x <=> y : y <=> x;
    return o < 0 ? -1 : (o > 0 ? 1 : 0);
  }

 private:
  static size_t Capacity(int maxSize) { return maxSize > 0 ? static_cast<size_t>(maxSize) : 0; }

  Comparer _comparer;
  int _type = 0;
  std::vector<T> _heap;
  int _sz = 0;
  int _count = 0;
};

}  // namespace Moldwork
