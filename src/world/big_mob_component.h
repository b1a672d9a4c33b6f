// CBigMobComponent: a piece of a mobile or corpse whose image reaches down across several
// map cells. The owner's own cell is drawn before the cells further down the screen, whose
// land tiles would paint over the lower part of a tall sprite; so the owner draws only down
// to its anchor row, and each piece, registered in a cell further down, draws the owner
// again clipped to one band of rows.
//
// Ownership: the owner (a CContainerObj) holds the chain of its pieces and is the only one
// that makes them. A piece leaves the chain and its cell when it is destroyed, whoever
// releases it (the owner, or the draw window flushing the cell it stands in), so neither
// side ever holds a pointer to a piece or an owner that is gone. Pieces come from
// type-stable storage like every other draw item.
#pragma once
#include <cstdint>

#include "world/draw_item.h"

class CContainerObj;

class CBigMobComponent : public CDrawItem {
public:
    // Makes a piece registered in cell (cellX, cellY) for rows firstRow..lastRow (view
    // pixels), puts it at the front of the owner's chain and into its cell's draw list
    // (before the cell's land tile). A null owner makes nothing.
    static CBigMobComponent* Create(int32_t cellX, int32_t cellY, int32_t firstRow, int32_t lastRow,
                                    CContainerObj* owner);

    CBigMobComponent(int32_t cellX, int32_t cellY, int32_t firstRow, int32_t lastRow, CContainerObj* owner);
    // Leaves the draw list and the owner's chain.
    ~CBigMobComponent() override;

    void Release() override;
    void Draw(const ScreenRect& clip) override { DrawClip(clip); }
    // The owner drawn into `clip` narrowed to the piece's band, as a piece.
    void DrawClip(const ScreenRect& clip);
    void ComputeBounds() override {}
    // Into its cell with the owner's drawKey (the cell's land tile's key when it has one).
    void AddToDrawList() override;
    bool IsBigMobComponent() const override { return true; }
    // Hidden exactly when the owner is.
    bool IsHidden() const override;

    CContainerObj* owner = nullptr;
    CBigMobComponent* nextPiece = nullptr;
    CBigMobComponent* prevPiece = nullptr;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
};

// Releases every piece of the owner's chain.
void ReleaseBigImagePieces(CContainerObj* owner);
// The pieces of a mobile or corpse just put into its draw cell (cellX, cellY): made from its
// figure and its rectangle; the old chain is released first.
void AddBigImagePieces(CContainerObj* owner, int32_t cellX, int32_t cellY);
// Number of pieces in the owner's chain.
int32_t CountBigImagePieces(const CContainerObj* owner);
// True while a piece draws its owner: the owner then draws below its anchor row too.
bool IsDrawingBigImagePiece();
// Pieces alive (tests).
int32_t LiveBigImagePieces();
