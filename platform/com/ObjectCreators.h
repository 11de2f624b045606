#pragma once

// Creation functions of the class table (ComModule::RegisterClass): the
// ObjectCreator of a class that refuses aggregation, and of one that allows
// it. Any thread that may make objects of the class.

#include "platform/com/AggregatedObject.h"
#include "platform/com/ComObject.h"

namespace tessary::platform {

// A plain object of T; CLASS_E_NOAGGREGATION when there is an outer object.
template <class T>
HRESULT CreateObject(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return ComObject<T>::CreateInterface(iid, object);
}

// A plain object of T, or a part of `outer` when there is one.
template <class T>
HRESULT CreateAggregatableObject(IUnknown* outer, REFIID iid, void** object) {
  if (outer == nullptr) return ComObject<T>::CreateInterface(iid, object);
  return AggregatedObject<T>::CreateInterface(outer, iid, object);
}

}  // namespace tessary::platform
