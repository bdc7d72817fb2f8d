/*
 * Keeps one process-wide table of window builders, keyed by nib and window name. An open nib holds
 * only its name, so createWindow looks in the table again at each call and sees builders
 * registered or removed since.
 */
#include "platform/ui/UiNib.h"

#include <map>
#include <utility>

#include "platform/ui/UiWindow.h"

namespace {

std::map<std::pair<std::string, std::string>, UiNib::Builder>& builders() {
  static std::map<std::pair<std::string, std::string>, UiNib::Builder> table;
  return table;
}

}  // namespace

void UiNib::registerWindow(const std::string& nib, const std::string& window, Builder builder) {
  if (builder) {
    builders()[{nib, window}] = builder;
  } else {
    builders().erase({nib, window});
  }
}

std::unique_ptr<UiNib> UiNib::open(const std::string& nib) {
  // Pairs sort by nib first, so this lands on the nib's first window, if it has one.
  auto it = builders().lower_bound({nib, std::string()});
  if (it == builders().end() || it->first.first != nib) return nullptr;
  return std::unique_ptr<UiNib>(new UiNib(nib));
}

std::unique_ptr<UiWindow> UiNib::createWindow(const std::string& window) const {
  auto it = builders().find({name_, window});
  return it == builders().end() ? nullptr : it->second();
}
