// The substitute host's project object: the program's name and two directory names (items 12
// and 13) that the saved parameters are filed under.  `yv` sets them from its options
// (--project, --project-item12, --project-item13); unset values come from the environment
// (YV_PROJECT, default "yv"; YV_PROJECT_ITEM12; YV_PROJECT_ITEM13).
//
// Each name is one folder or file name of the parameters file's path: a name holding "/" or a
// null character, or the name "..", would place the file outside the data directory and is
// refused by Set and SetItem (so by yv's options).  A value from the environment is handed out
// as it is: the library refuses it in turn (error 81933) when it builds the path.
#pragma once

#include <string>
#include <string_view>

namespace yvhost {

struct Project {
    // Sets the three names; false (nothing changed) when one of them is refused.
    static bool Set(std::wstring name, std::wstring item12, std::wstring item13);
    static void Reset();                 // back to the environment's values
    static std::wstring Item(int item);  // 0 name, 12, 13
    // Sets one item (0, 12 or 13); false for another number or a refused name.
    static bool SetItem(int item, std::wstring value);
    // Whether a name can be one folder or file name: no "/", no null character, not "..".
    static bool ValidName(std::wstring_view name);
    // The item a `yv` option names: "--project" 0, "--project-item12" 12, "--project-item13"
    // 13; -1 for any other text.
    static int OptionItem(std::string_view option);
};

}  // namespace yvhost
