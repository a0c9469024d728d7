/*
 * Merges added items by name into one list and computes the total afresh from it on each call.
 */
#include <algorithm>
#include <string>
#include <vector>

// A cart of items with a running total and a discount.
struct Item
{
    std::string name;
    double price = 0.0;
    int quantity = 1;
};

class Cart
{
public:
    void add(const Item &item)
    {
        auto found = std::find_if(items_.begin(), items_.end(), [&](const Item &i) { return i.name == item.name; });
        // The first price stays: 2 at 5.0, then 1 of the same name at 7.0, total 15.0.
        if (found != items_.end())
            found->quantity += item.quantity;
        else
            items_.push_back(item);
    }

    double total() const
    {
        double sum = 0;
        for (const Item &item : items_)
            sum += item.price * item.quantity;
        return std::max(0.0, sum - discount_); /* never below zero */
    }

private:
    std::vector<Item> items_;
    // An amount taken once off the whole sum, not a percentage.
    double discount_ = 0;
};
