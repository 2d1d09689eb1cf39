/*
 * Looks up the handler for a message in a table, trying a map's own entries before those of its
 * base map.
 */
#include "platform/ui/message_map.h"

namespace ui {

bool MessageMap::Dispatch(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result) const {
    for (const MessageMap* map = this; map; map = map->base_) {
        for (const Entry& e : map->entries_) {
            if (e.message != message) continue;
            // Only the low 16 bits count, so an id of -1 matches 0xFFFF in wParam.
            if (message == WM_COMMAND && !e.anyCode &&
                ((e.id & 0xFFFF) != LOWORD(wParam) || (e.code & 0xFFFF) != HIWORD(wParam))) {
                continue;
            }
            *result = e.call(wnd, wParam, lParam);
            return true;
        }
    }
    return false;
}

}  // namespace ui
