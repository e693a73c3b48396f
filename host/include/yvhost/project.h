// The substitute host's project object: the program's name and two directory names (items 12
// and 13) that the saved parameters are filed under.  Unset values come from the environment
// (YV_PROJECT, default "yv"; YV_PROJECT_ITEM12; YV_PROJECT_ITEM13).
#pragma once

#include <string>

namespace yvhost {

struct Project {
    static void Set(std::wstring name, std::wstring item12, std::wstring item13);
    static void Reset();                 // back to the environment's values
    static std::wstring Item(int item);  // 0 name, 12, 13
};

}  // namespace yvhost
