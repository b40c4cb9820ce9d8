#pragma once
// Helpers shared by the chain files of the line service (crossings, joining, stitching, editing).
#include "i_Geom.h"
#include <QString>
#include <algorithm>
#include <vector>

namespace geomchain {

// An engine trace goes to the log; it shows as a message only while the service's debug switch is
// set, so a drawing in the wallpaper or the screen saver never waits on a message window.
void trace(const TlineMan& man, const QString& text);

// The point at position u, u clamped to the line (an empty line gives (0, 0)).
xyrec pointAt(const Txyvalues& xy, double u);

// The box of one segment of a line (or of a part of a polygon).
struct SegBox {
    double x1, y1, x2, y2;   // smallest and largest corner
    int owner;               // the line or part it belongs to
    int index;               // segment index within it
    bool meets(const SegBox& o) const { return x1 <= o.x2 && x2 >= o.x1 && y1 <= o.y2 && y2 >= o.y1; }
};

// The segment boxes of lines, in their order, under a tree of boxes over runs of consecutive
// segments. Consecutive segments of a map outline lie close together, so comparing two trees
// finds the pairs of segments whose boxes meet (touching counts) at a cost near n log n, where a
// sort along one axis would compare every segment of a long near-vertical stretch with every
// other. Segments with a coordinate that is not a finite number are left out: they cross nothing.
class SegTree {
public:
    // grow widens every box on all sides (for matching within a tolerance).
    SegTree(const Txyvalues& xy, int owner, double grow = 0);
    // All parts; the owner of a segment is ownerBase + its part's index.
    SegTree(const TpolyXyValues& xy, int ownerBase, double grow = 0);

    // Calls visit(a, b) once for every two segments whose boxes meet, a before b in the order of
    // the lines; stops and returns true as soon as visit does.
    template <class F> bool self(F&& visit) const { return root >= 0 && selfAt(root, visit); }
    // The same for a segment of this tree (a) and one of the other (b).
    template <class F> bool with(const SegTree& other, F&& visit) const
    {
        return root >= 0 && other.root >= 0 && pairAt(other, root, other.root, visit);
    }

private:
    struct Node {
        SegBox box;   // the union of its segments' boxes
        int lo, hi;   // its segments
        int left, right;
    };
    void add(const Txyvalues& xy, int owner, double grow);
    int build(int lo, int hi);
    bool leaf(int n) const { return nodes[n].left < 0; }

    template <class F> bool selfAt(int n, F& visit) const
    {
        const Node& node = nodes[n];
        if (leaf(n)) {
            for (int i = node.lo; i < node.hi; ++i)
                for (int j = i + 1; j < node.hi; ++j)
                    if (boxes[i].meets(boxes[j]) && visit(boxes[i], boxes[j])) return true;
            return false;
        }
        return selfAt(node.left, visit) || selfAt(node.right, visit) || pairAt(*this, node.left, node.right, visit);
    }
    template <class F> bool pairAt(const SegTree& o, int a, int b, F& visit) const
    {
        const Node &na = nodes[a], &nb = o.nodes[b];
        if (!na.box.meets(nb.box)) return false;
        if (leaf(a) && o.leaf(b)) {
            for (int i = na.lo; i < na.hi; ++i)
                for (int j = nb.lo; j < nb.hi; ++j)
                    if (boxes[i].meets(o.boxes[j]) && visit(boxes[i], o.boxes[j])) return true;
            return false;
        }
        if (leaf(a) || (!o.leaf(b) && nb.hi - nb.lo > na.hi - na.lo))
            return pairAt(o, a, nb.left, visit) || pairAt(o, a, nb.right, visit);
        return pairAt(o, na.left, b, visit) || pairAt(o, na.right, b, visit);
    }

    std::vector<SegBox> boxes;
    std::vector<Node> nodes;
    int root = -1;
};

// For two collinear segments that overlap, the overlap's ends as parameters along each segment
// (each pair ascending, within 0 .. 1).
void overlapEnds(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4,
                 double& a0, double& a1, double& b0, double& b1);

} // namespace geomchain
