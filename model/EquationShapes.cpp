/*
 * Turns the text table of 23 rung grids into an array of symbol and slot codes built at compile
 * time, then derives each type's logic from its wires. The derivation merges the four connection
 * points of every cell with a union-find and keeps each contact as an element between two merged
 * points. It then reduces that network, by parallel and series merging, into one RungNode tree
 * that runs from the left rail to the coil. StructureOfType builds all 23 trees on its first call
 * and keeps them; NodeText and EvaluateRung walk a tree.
 */
#include "model/EquationShapes.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>

namespace ziv {

namespace {

// Rows of each type, row 0 first; rows not listed are empty.
constexpr const char* kRows[NbEquationTypes][ShapeRows] = {
    /* 0 */ {"2 2 2 9 2 2 4 9 4 7", "0 0 0 1 2 2 4 10 0 0", "0 0 0 6 2 2 2 5 0 0"},
    /* 1 */ {"2 2 2 4 4 4 4 4 4 7"},
    /* 2 */ {"2 4 4 9 2 2 4 9 4 7", "0 0 0 6 2 2 4 5 0 0"},
    /* 3 */ {"4 4 4 9 2 4 4 9 4 7", "0 0 0 6 2 2 4 5 0 0"},
    /* 4 */
    {"9 2 9 4 4 4 4 4 4 7", "1 2 10 0 0 0 0 0 0 0", "1 2 10 0 0 0 0 0 0 0", "1 2 10 0 0 0 0 0 0 0",
     "1 2 10 0 0 0 0 0 0 0", "1 2 10 0 0 0 0 0 0 0", "1 2 10 0 0 0 0 0 0 0", "6 2 5 0 0 0 0 0 0 0"},
    /* 5 */ {"2 4 4 9 2 4 4 9 4 7", "0 0 0 1 2 2 4 10 0 0", "0 0 0 6 2 2 4 5 0 0"},
    /* 6 */ {"2 2 2 2 4 4 4 4 4 7"},
    /* 7 */ {"4 4 4 9 2 2 4 9 4 7", "0 0 0 1 2 2 4 10 0 0", "0 0 0 6 2 2 2 5 0 0"},
    /* 8 */ {"4 4 4 9 2 2 4 9 4 7", "0 0 0 6 2 2 4 5 0 0"},
    /* 9 */ {"2 4 4 4 4 4 4 4 4 7"},
    /* 10 */ {"2 2 2 2 2 2 2 2 4 7"},
    /* 11 */ {"2 2 2 9 2 2 4 9 4 7", "0 0 0 6 2 2 4 5 0 0"},
    /* 12 */ {"2 2 4 4 4 4 4 4 4 7"},
    /* 13 */ {"2 2 2 2 2 4 4 4 4 7"},
    /* 14 */ {"2 2 2 2 2 2 4 4 4 7"},
    /* 15 */ {"2 9 2 4 9 4 4 4 4 7", "0 1 2 4 10 0 0 0 0 0", "0 1 2 2 10 0 0 0 0 0", "0 6 2 2 5 0 0 0 0 0"},
    /* 16 */ {"2 2 4 9 2 4 4 9 4 7", "0 0 0 1 2 2 4 10 0 0", "0 0 0 6 2 2 4 5 0 0"},
    /* 17 */ {"2 4 4 9 2 9 4 4 4 7", "0 0 0 1 2 10 0 0 0 0", "0 0 0 6 2 5 0 0 0 0"},
    /* 18 */
    {"2 4 4 9 2 2 9 4 4 7", "0 0 0 1 2 2 10 0 0 0", "0 0 0 1 2 2 10 0 0 0", "0 0 0 1 2 2 10 0 0 0",
     "0 0 0 6 2 2 5 0 0 0"},
    /* 19 */ {"2 4 4 9 2 2 2 9 4 7", "0 0 0 1 2 2 2 10 0 0", "0 0 0 6 2 2 2 5 0 0"},
    /* 20 */
    {"2 4 4 9 2 2 4 9 4 7", "0 0 0 1 2 2 4 10 0 0", "0 0 0 1 2 2 4 10 0 0", "0 0 0 1 2 2 2 10 0 0",
     "0 0 0 6 2 2 2 5 0 0"},
    /* 21 */ {"2 4 4 9 2 2 2 9 4 7", "0 0 0 1 2 2 2 10 0 0", "0 0 0 1 2 2 2 10 0 0", "0 0 0 6 2 2 2 5 0 0"},
    /* 22 */
    {"2 4 4 9 2 4 4 9 4 7", "0 0 0 1 2 2 2 10 0 0", "0 0 0 1 2 2 2 10 0 0", "0 0 0 1 2 2 2 10 0 0",
     "0 0 0 6 2 2 2 5 0 0"},
};

// Built at compile time, so that the catalogue is ready before any other initialisation.
constexpr std::array<EquationShape, NbEquationTypes> BuildShapes()
{
    std::array<EquationShape, NbEquationTypes> shapes{};
    for (int t = 0; t < NbEquationTypes; ++t) {
        EquationShape& s = shapes[size_t(t)];
        for (int r = 0; r < ShapeRows; ++r) {
            const char* p = kRows[t][r];
            // Each string holds space-separated decimal codes read left to right. A null row
            // pointer (a row not listed) or a short string leaves the rest at 0, Empty, because
            // shapes{} zeroes everything.
            for (int c = 0; p && *p && c < ShapeColumns; ++c) {
                int code = 0;
                while (*p >= '0' && *p <= '9')
                    code = code * 10 + (*p++ - '0');
                while (*p == ' ')
                    ++p;
                s.Symbol[r][c] = code;
            }
        }
        // Contacts take slots 1..N-1 in reading order; the coil takes N.
        int next = 1;
        for (int r = 0; r < ShapeRows; ++r)
            for (int c = 0; c < ShapeColumns; ++c)
                if (s.Symbol[r][c] == Contact)
                    s.Slot[r][c] = next++;
        // A second pass gives the coil the next number only after every contact is numbered. For
        // type 1, its three contacts take slots 1..3 and the coil takes 4.
        for (int r = 0; r < ShapeRows; ++r)
            for (int c = 0; c < ShapeColumns; ++c)
                if (s.Symbol[r][c] == Coil)
                    s.Slot[r][c] = next;
    }
    return shapes;
}

// --- Following the wires -------------------------------------------------------------
// Every cell has four connection points: left and right at wire height, top and bottom
// on the rail. A symbol joins some of them; a contact is an element between its left and
// right points. Neighbouring cells share their touching points.

enum Side { Left = 0, Right = 1, Up = 2, Down = 3 };

// Numbers points in fours per cell, so one index covers all 8 x 10 x 4 = 320 points.
int Point(int row, int col, Side side) { return ((row * ShapeColumns) + col) * 4 + side; }

struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n)
        : parent(size_t(n))
    {
        std::iota(parent.begin(), parent.end(), 0);
    }
    // Find points each entry it visits straight at the root as it returns.
    int Find(int x) { return parent[size_t(x)] == x ? x : parent[size_t(x)] = Find(parent[size_t(x)]); }
    void Join(int a, int b) { parent[size_t(Find(a))] = Find(b); }
};

// Gives the lowest contact slot anywhere under a node; it is used to order parallel branches.
int MinSlot(const RungNode& n)
{
    if (n.kind == RungNode::ContactSlot)
        return n.slot;
    int m = 1 << 30;
    for (const RungNode& c : n.children)
        m = std::min(m, MinSlot(c));
    return m;
}

// Flattens nodes of the same kind, so Series(Series(1,2),3) becomes Series(1,2,3). a and b are
// taken by value so that their children can be moved out.
RungNode Combine(RungNode::Kind kind, RungNode a, RungNode b)
{
    RungNode out;
    out.kind = kind;
    for (RungNode* part : {&a, &b}) {
        if (part->kind == kind)
            for (RungNode& c : part->children)
                out.children.push_back(std::move(c));
        else
            out.children.push_back(std::move(*part));
    }
    // Slots follow reading order, so sorting branches by their lowest slot gives the same tree
    // whichever pair the reduction merged first.
    if (kind == RungNode::Parallel)
        std::stable_sort(out.children.begin(), out.children.end(),
                         [](const RungNode& x, const RungNode& y) { return MinSlot(x) < MinSlot(y); });
    return out;
}

RungStructure DeriveStructure(int type)
{
    const EquationShape& s = EquationShapes[size_t(type)];
    UnionFind uf(ShapeRows * ShapeColumns * 4);
    struct Element {
        int from, to;
        RungNode node;
    };
    std::vector<Element> elements;
    int sinkPoint = -1;

    for (int r = 0; r < ShapeRows; ++r) {
        for (int c = 0; c < ShapeColumns; ++c) {
            auto join = [&](Side a, Side b) { uf.Join(Point(r, c, a), Point(r, c, b)); };
            // Each symbol joins the points it wires: Wire runs straight through, Split also drops
            // to the row below, and Rail runs vertically. Empty joins nothing, so an Empty cell
            // breaks the wire. Contacts become elements, not joins.
            switch (s.Symbol[r][c]) {
            case Wire: join(Left, Right); break;
            case Split:
                join(Left, Right);
                join(Left, Down);
                break;
            case BranchTee:
                join(Up, Down);
                join(Up, Right);
                break;
            case BranchOpen: join(Up, Right); break;
            case BranchClose: join(Left, Up); break;
            case BranchJoin:
                join(Up, Down);
                join(Up, Left);
                break;
            case Rail: join(Up, Down); break;
            case Contact: {
                RungNode n;
                n.slot = s.Slot[r][c];
                elements.push_back({Point(r, c, Left), Point(r, c, Right), n});
                break;
            }
            // The coil is not an element; its left point is where the condition must end.
            case Coil: sinkPoint = Point(r, c, Left); break;
            default: break;
            }
            // Neighbours share their touching sides: right joins the next column's left, and
            // bottom joins the next row's top.
            if (c + 1 < ShapeColumns)
                uf.Join(Point(r, c, Right), Point(r, c + 1, Left));
            if (r + 1 < ShapeRows)
                uf.Join(Point(r, c, Down), Point(r + 1, c, Up));
        }
    }
    if (sinkPoint < 0)
        throw std::logic_error("equation type without coil");
    // Each end is replaced by its root only after all the joins, so that two ends on the same
    // point compare equal.
    for (Element& e : elements) {
        e.from = uf.Find(e.from);
        e.to = uf.Find(e.to);
    }
    const int source = uf.Find(Point(0, 0, Left));
    const int sink = uf.Find(sinkPoint);

    // Reduce the network: parallel elements between the same two points, then series
    // elements through a point that nothing else touches, until one element is left.
    for (bool changed = true; changed && elements.size() > 1;) {
        changed = false;
        // Two elements with the same two ends merge in parallel. The loops stop at the first
        // merge, so the indices stay valid after the erase.
        for (size_t i = 0; i < elements.size() && !changed; ++i)
            for (size_t j = i + 1; j < elements.size() && !changed; ++j)
                if (elements[i].from == elements[j].from && elements[i].to == elements[j].to) {
                    elements[i].node = Combine(RungNode::Parallel, elements[i].node, elements[j].node);
                    elements.erase(elements.begin() + long(j));
                    changed = true;
                }
        // A series merge is tried only in a pass with no parallel merge. An element is joined to
        // the next one when its right end is an inner point that exactly two ends touch.
        for (size_t i = 0; i < elements.size() && !changed; ++i) {
            const int mid = elements[i].to;
            if (mid == sink || mid == source)
                continue;
            int touching = 0;
            size_t next = elements.size();
            for (size_t j = 0; j < elements.size(); ++j) {
                touching += (elements[j].from == mid) + (elements[j].to == mid);
                if (elements[j].from == mid)
                    next = j;
            }
            // touching == 2 means this element ends at mid and one other starts there. A branch
            // that also leaves mid blocks the merge until a parallel merge has removed it.
            if (touching == 2 && next < elements.size()) {
                elements[i].node = Combine(RungNode::Series, elements[i].node, elements[next].node);
                elements[i].to = elements[next].to;
                elements.erase(elements.begin() + long(next));
                changed = true;
            }
        }
    }
    // An element left over, or one that does not span rail to coil, means the grid does not reduce
    // to a series-parallel rung.
    if (elements.size() != 1 || elements[0].from != source || elements[0].to != sink)
        throw std::logic_error("equation type " + std::to_string(type) + " is not a single rung");
    return RungStructure{std::move(elements[0].node), s.Slot[0][ShapeColumns - 1]};
}

std::string NodeText(const RungNode& n)
{
    switch (n.kind) {
    case RungNode::ContactSlot: return std::to_string(n.slot);
    case RungNode::Series: {
        std::string out;
        for (const RungNode& c : n.children)
            out += (out.empty() ? "" : "\u00B7") + NodeText(c);
        return out;
    }
    case RungNode::Parallel: {
        std::string out;
        for (const RungNode& c : n.children)
            out += (out.empty() ? "" : " + ") + NodeText(c);
        return "(" + out + ")";
    }
    }
    return {};
}

} // namespace

constinit const std::array<EquationShape, NbEquationTypes> EquationShapes = BuildShapes();

int NbBitsOfType(int t) { return IsValidEquationType(t) ? EquationShapes[size_t(t)].Slot[0][ShapeColumns - 1] : 0; }

const RungStructure& StructureOfType(int t)
{
    // Every type is built on first use. If a grid throws, the static stays unbuilt and the next
    // call tries again.
    static const std::array<RungStructure, NbEquationTypes> structures = [] {
        std::array<RungStructure, NbEquationTypes> all;
        for (int i = 0; i < NbEquationTypes; ++i)
            all[size_t(i)] = DeriveStructure(i);
        return all;
    }();
    if (!IsValidEquationType(t))
        throw std::out_of_range("equation type " + std::to_string(t) + " has no shape");
    return structures[size_t(t)];
}

// For type 1, the tree Series(1,2,3) gives "1·2·3 → 4".
std::string StructureText(const RungStructure& s)
{
    return NodeText(s.condition) + " \u2192 " + std::to_string(s.output);
}

// Short-circuits: a series stops at its first open child and a parallel at its first closed one,
// so contactClosed need not be called for every slot.
bool EvaluateRung(const RungNode& node, const std::function<bool(int slot)>& contactClosed)
{
    switch (node.kind) {
    case RungNode::ContactSlot: return contactClosed(node.slot);
    case RungNode::Series:
        for (const RungNode& c : node.children)
            if (!EvaluateRung(c, contactClosed))
                return false;
        return true;
    case RungNode::Parallel:
        for (const RungNode& c : node.children)
            if (EvaluateRung(c, contactClosed))
                return true;
        return false;
    }
    return false;
}

} // namespace ziv
