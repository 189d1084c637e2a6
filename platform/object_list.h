/*
 * Owns a sequence of heap-allocated T, each held by a unique_ptr. A reference from Add or Insert
 * stays valid while other items are added or the vector grows, until that item is deleted or the
 * list cleared. Copying copies every item through T's copy constructor, and moving moves the
 * pointers. Index access is checked and throws std::out_of_range, and iteration yields T& rather
 * than the pointers.
 */
#pragma once
// The owning object list: Add() creates, appends and returns the new item;
// copying the list copies every item.
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace nfe {

template <class T>
class TVEVuObjectList {
 public:
  TVEVuObjectList() = default;
  // items_ starts empty, and operator= fills it.
  TVEVuObjectList(const TVEVuObjectList& other) { *this = other; }
  // The copy is built aside and moved in only at the end, so if copying an item throws, the list
  // keeps its old items.
  TVEVuObjectList& operator=(const TVEVuObjectList& other) {
    if (this != &other) {
      std::vector<std::unique_ptr<T>> copy;
      copy.reserve(other.items_.size());
      for (const auto& item : other.items_) copy.push_back(std::make_unique<T>(*item));
      items_ = std::move(copy);
    }
    return *this;
  }
  TVEVuObjectList(TVEVuObjectList&&) noexcept = default;
  TVEVuObjectList& operator=(TVEVuObjectList&&) noexcept = default;

  template <class... Args>
  T& Add(Args&&... args) {
    items_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return *items_.back();
  }
  template <class... Args>
  T& Insert(int index, Args&&... args) {
    CheckInsert(index);
    auto it =
        items_.insert(items_.begin() + index, std::make_unique<T>(std::forward<Args>(args)...));
    return **it;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  T& operator[](int index) { return *items_.at(Checked(index)); }
  const T& operator[](int index) const { return *items_.at(Checked(index)); }
  T& Items(int index) { return (*this)[index]; }
  const T& Items(int index) const { return (*this)[index]; }
  // On an empty list Count() - 1 is -1, so this throws.
  T& Last() { return *items_.at(Checked(Count() - 1)); }
  void Delete(int index) { items_.erase(items_.begin() + Checked(index)); }
  void Clear() { items_.clear(); }
  void Reserve(int n) { items_.reserve(n); }

  // Iteration over the items themselves.
  class iterator {
   public:
    using Inner = typename std::vector<std::unique_ptr<T>>::iterator;
    explicit iterator(Inner it) : it_(it) {}
    // Dereferences twice, so range-for sees the items, not the unique_ptrs; only ++, == and != are
    // provided, enough for range-based for.
    T& operator*() const { return **it_; }
    T* operator->() const { return it_->get(); }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }
    bool operator==(const iterator& o) const { return it_ == o.it_; }

   private:
    Inner it_;
  };
  class const_iterator {
   public:
    using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit const_iterator(Inner it) : it_(it) {}
    const T& operator*() const { return **it_; }
    const T* operator->() const { return it_->get(); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }

   private:
    Inner it_;
  };
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  size_t Checked(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("Índice fora dos limites da lista");
    return static_cast<size_t>(index);
  }
  void CheckInsert(int index) const {
    if (index < 0 || index > Count()) throw std::out_of_range("Índice fora dos limites da lista");
  }
  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace nfe
