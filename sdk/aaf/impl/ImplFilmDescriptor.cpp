/*
 * Stores film maker, model and frame rate as properties through the base's helpers, returning
 * their results unchanged; the rate is a whole number, not a rational.
 */
#include "sdk/aaf/impl/ImplFilmDescriptor.h"

void* ImplFilmDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFFilmDescriptor) return static_cast<IAAFFilmDescriptor*>(this);
  return ImplEssenceDescriptor::queryInterface(riid);
}

HRESULT ImplFilmDescriptor::SetFilmManufacturer(aafCharacter_constptr p) {
  return setString(PID_FilmDescriptor_Manufacturer, p);
}
HRESULT ImplFilmDescriptor::SetFilmModel(aafCharacter_constptr p) {
  return setString(PID_FilmDescriptor_Model, p);
}
HRESULT ImplFilmDescriptor::SetFrameRate(aafUInt32 r) { return setPod(PID_FilmDescriptor_FrameRate, r); }
