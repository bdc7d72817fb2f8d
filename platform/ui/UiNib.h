#pragma once

#include <memory>
#include <string>

class UiWindow;

// Interface files ("nibs") by name: each window of a nib is made by a
// builder that the program registers, in place of the interface files a
// Mac bundle carries. A nib reference stands for an open nib.
class UiNib {
 public:
  using Builder = std::unique_ptr<UiWindow> (*)();

  // Registers (or, with null, removes) the builder of a nib's window.
  static void registerWindow(const std::string& nib, const std::string& window, Builder builder);

  // Opens a nib: null when no window of that name is registered.
  static std::unique_ptr<UiNib> open(const std::string& nib);
  const std::string& name() const { return name_; }
  // A new window of the nib (null when the nib has none of that name).
  std::unique_ptr<UiWindow> createWindow(const std::string& window) const;

 private:
  explicit UiNib(const std::string& name) : name_(name) {}
  std::string name_;
};
