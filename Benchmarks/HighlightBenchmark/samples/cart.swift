import Foundation

/// A cart of items with a running total and a discount.
struct Item: Codable, Hashable {
    let name: String
    var price: Double
    var quantity: Int = 1
}

final class Cart {
    private(set) var items: [Item] = []
    var discount: Double? = nil

    func add(_ item: Item) {
        if let index = items.firstIndex(where: { $0.name == item.name }) {
            items[index].quantity += item.quantity
        } else {
            items.append(item)
        }
    }

    var total: Double {
        let sum = items.reduce(0) { $0 + $1.price * Double($1.quantity) }
        guard let discount else { return sum }
        return max(0, sum - discount) // never below zero
    }
}
