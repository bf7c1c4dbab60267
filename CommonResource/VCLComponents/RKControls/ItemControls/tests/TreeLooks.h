// Looks of the tree view for the reference pictures.
#pragma once
#include <QImage>

// With buttons and lines, with buttons alone and no root decoration, and
// with lines alone: three looks side by side.
QImage TreeOptionLooks();
// Side by side: nodes with pictures and state pictures (one selected, one
// left without its picture by the handler); and a tree in a bevel whose
// custom-draw handlers colour one node, mark each node after it is painted
// and frame the nodes after all are painted.
QImage TreeDrawingLooks();
