// The substitute host's project object: the program's name and two directory names (items 12
// and 13) that the saved parameters are filed under.  `yv` sets them from its options
// (--project, --project-item12, --project-item13); unset values come from the environment
// (YV_PROJECT, default "yv"; YV_PROJECT_ITEM12; YV_PROJECT_ITEM13).
#pragma once

#include <string>
#include <string_view>

namespace yvhost {

struct Project {
    static void Set(std::wstring name, std::wstring item12, std::wstring item13);
    static void Reset();                 // back to the environment's values
    static std::wstring Item(int item);  // 0 name, 12, 13
    // Sets one item (0, 12 or 13); false for another number.
    static bool SetItem(int item, std::wstring value);
    // The item a `yv` option names: "--project" 0, "--project-item12" 12, "--project-item13"
    // 13; -1 for any other text.
    static int OptionItem(std::string_view option);
};

}  // namespace yvhost
