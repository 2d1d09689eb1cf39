// What the tests that drive the program share: the dialog on top, retyping a box as a user does,
// and the output bits the board was told to write.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/daq/device.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"

namespace testsupport {

// The template id of the active dialog, 0 for none.
inline int ActiveDialog() {
    auto* d = dynamic_cast<CDialog*>(ui::test::ActiveWindow());
    return d ? d->Template().id : 0;
}

// Replaces the text of an edit box: click into it, select everything, type.
inline ui::test::Script& Retype(ui::test::Script& s, int id, const std::string& text) {
    return s.Click(id).PressKey('A', backend::kCtrl).Type(text);
}

// The output writes since the last call, as "bit=value".
inline std::vector<std::string> TakeWrites() {
    std::vector<std::string> w;
    for (const daq::BitWrite& b : daq::BoardZero().TakeBitWrites())
        w.push_back(std::to_string(b.bit) + "=" + std::to_string(b.value));
    return w;
}

// Picks an entry of a combo box as a user does: open it, tap the row.
inline ui::test::Script& Choose(ui::test::Script& s, int id, std::string text) {
    return s.Click(id).Do([id, text] {
        auto* combo = dynamic_cast<CComboBox*>(ui::test::Control(id));
        ASSERT_NE(combo, nullptr);
        const int at = combo->FindStringExact(-1, text);
        ASSERT_GE(at, 0) << text;
        ui::test::ClickAt(ui::test::CentreOf(combo->GetDroppedItemRect(at)));
    });
}

inline bool Has(const std::vector<std::string>& v, const char* s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace testsupport
