// Painting one board cell: the blank block, its character, the cover over it, or the exploded cell's rings.
#include "board/Cells.h"

#include <string_view>

namespace delvaro {

void paintCell(Screen& screen, const CellSprites& sprites, BoardCell cell, const CellLook& look) {
    const PixelPoint corner = spriteCorner(cell);
    screen.putSprite(corner.x, corner.y, sprites.blankSprite, look.blankPut);
    screen.locateText(cellTextPosition(cell));
    screen.setTextColor(look.colour);
    // A cell's character is heard in the board's own words (CellWords.h), not as a line of text.
    const bool told = screen.setTextTold(false);
    screen.printItem(std::string_view(&look.character, 1), Separator::EndLine);
    screen.setTextTold(told);
    screen.setTextColor(Colour::White);
}

void paintCellUnderCover(Screen& screen, const CellSprites& sprites, BoardCell cell, const CellLook& look) {
    paintCell(screen, sprites, cell, look);
    const PixelPoint corner = spriteCorner(cell);
    screen.putSprite(corner.x, corner.y, sprites.coverSprite, PutAction::Xor);
}

void paintExplodedCell(Screen& screen, const CellSprites& sprites, BoardCell cell) {
    const PixelPoint centre = cellCentre(cell);
    const PixelPoint corner = spriteCorner(centre);
    screen.putSprite(corner.x, corner.y, sprites.coverSprite, PutAction::Copy);
    screen.drawCircle(centre.x - 1, centre.y, 3, Colour::Black);
    screen.drawCircle(centre.x - 1, centre.y, 6, Colour::Black);
}

} // namespace delvaro
