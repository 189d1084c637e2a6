#pragma once
// Base of every repeatable group of the document: an owning list whose
// copies are deep, with the New/Add/GetItem names the model uses.
#include "platform/object_list.h"

namespace nfe {

template <class T>
class TNFeCollection : public TVEVuObjectList<T> {
 public:
  // Creates an item with its own defaults, appends it and returns it.
  T& New() { return this->Add(); }
  T& GetItem(int index) { return (*this)[index]; }
  const T& GetItem(int index) const { return (*this)[index]; }
  // Clears the list and refills it with copies of the source's items.
  void Assign(const TNFeCollection& source) { *this = source; }
};

}  // namespace nfe
