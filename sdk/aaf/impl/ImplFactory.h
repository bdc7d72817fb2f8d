#pragma once
// Making objects of a class: the implementation of the nearest class in the
// class's ancestry that has one (a subclass without its own, an extension
// class, gets its parent's), then the class's start values.

#include "sdk/aaf/impl/ImplObject.h"

// A new object of a concrete class; null for an abstract or unknown class.
OmRef<ImplObject> omNewObject(OmSession* session, ImplClassDef* classDef);
OmRef<ImplObject> omNewObject(OmSession* session, const aafUID_t& classId);
// As omNewObject, handed out through riid.
AAFRESULT omCreateInstance(OmSession* session, ImplClassDef* classDef, REFIID riid,
                           IUnknown** ppvObject);
