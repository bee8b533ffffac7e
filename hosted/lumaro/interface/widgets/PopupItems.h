#pragma once

// A menu as a tree of items: id, text, ticked flag and children. An item
// with id -1 and no children is a separator (or, with a text, a heading).

#include <string>
#include <vector>

namespace brvl_lumaro
{
struct PopupItems
{
    PopupItems() = default;
    explicit PopupItems (const std::string& n) : name (n) {}
    PopupItems (int i, const std::string& n, bool s = false) : id (i), name (n), selected (s) {}

    void addItem (int itemId, const std::string& itemName, bool itemSelected = false)
    {
        items.emplace_back (itemId, itemName, itemSelected);
    }
    void addItem (const PopupItems& item) { items.push_back (item); }
    int size() const { return (int) items.size(); }

    int id = 0;
    std::string name;
    bool selected = false;
    std::vector<PopupItems> items;
};
} // namespace brvl_lumaro
