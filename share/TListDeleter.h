#pragma once

// How a TList<T> or TStack<T> deletes an element it owns: `delete` (through
// the virtual destructor when T has one). Plain text buffers (TList<char>)
// are arrays made with new char[] and are deleted with delete[].
template <class T>
struct TListDeleter {
  static void destroy(T* element) {
    static_assert(sizeof(T) > 0, "an owning list needs the complete element type to delete it");
    delete element;
  }
};

template <>
struct TListDeleter<char> {
  static void destroy(char* element) { delete[] element; }
};
