/*
 * Hit-tests mouse points against the key tables and computes where the markers go.
 */
#include "panels/KeyLayout.h"

#include "play/KeyStateTable.h"

#include <iterator>

namespace {

int FindKey(const KeyRange* begin, const KeyRange* end, int x)
{
    for (const KeyRange* range = begin; range != end; ++range)
        if (range->xFrom <= x && x <= range->xTo) return range->keyCode;
    return 0;
}

} // namespace

int KeyCodeAt(int x, int y)
{
    // A point in the black rows but between black keys falls through to the white table: (18, 10)
    // gives 88.
    if (kBlackKeyTop <= y && y <= kBlackKeyBottom) {
        const int code = FindKey(std::begin(kBlackKeyRanges), std::end(kBlackKeyRanges), x);
        if (code != 0) return code;
    }
    if (kWhiteKeyTop <= y && y <= kWhiteKeyBottom)
        return FindKey(std::begin(kWhiteKeyRanges), std::end(kWhiteKeyRanges), x);
    return 0;
}

PixelPoint MarkerOrigin(int slot)
{
    if (slot < KeyStateTable::kFirstBlack) return {3 + 12 * slot, 35};
    // Slot 29 lands at x = 9 + 12 * 14 = 177.
    return {9 + 12 * (slot - KeyStateTable::kFirstBlack), 18};
}
