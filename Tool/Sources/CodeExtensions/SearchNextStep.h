#pragma once

// A visitor's answer in AXUIElement::traverse.
enum class SearchNextStep {
    // Do not visit this element's children; go on with its siblings.
    skipDescendants,
    // Visit this element's children, then skip its remaining siblings.
    skipSiblings,
    // Visit neither this element's children nor its remaining siblings.
    skipDescendantsAndSiblings,
    // Visit the children, then go on with the siblings.
    continueSearching,
    // End the whole walk at once.
    stopSearching,
};
