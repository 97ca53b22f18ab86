// The game's display: 640x480 pixels of colour numbers 0-15 with an 80x30 text grid laid over them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace delvaro {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextRows = 30;
inline constexpr int kTextColumns = 80;
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The 16 colours of the PC's palette by their names; each stands for its colour number, 0 to 15.
enum class Colour : std::uint8_t {
    Black,
    Blue,
    Green,
    Cyan,
    Red,
    Magenta,
    Brown,
    LightGrey,
    DarkGrey,
    LightBlue,
    LightGreen,
    LightCyan,
    LightRed,
    LightMagenta,
    Yellow,
    White,
};

// A place on the text grid: row 1-30, column 1-80.
struct TextPosition {
    int row = 1;
    int column = 1;

    bool operator==(const TextPosition&) const = default;
};

// What printItem does with the text cursor after an item.
enum class Separator { Stay, NextZone, EndLine };

// The two shapes drawLine makes from its two corner points.
enum class LineKind { Line, FilledBox };

// How putSprite combines a sprite pixel s with the screen pixel p, bit by bit on the colour numbers.
enum class PutAction { Copy, And, Or, Xor };

// A rectangle of screen pixels captured at run time; row-major, width * height colour numbers.
struct Sprite {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool operator==(const Sprite&) const = default;
};

// The standard 16-colour palette of the PC's EGA and VGA adapters, as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kPalette;

// Told of the game's text as it is printed: how what the screen shows in words reaches the speech.
class PrintedTextListener {
  public:
    virtual void textPrinted(std::string_view text) = 0;
    // The printed line is over: an item ended it, the text cursor was moved, or the screen was cleared.
    virtual void lineEnded() = 0;

  protected:
    ~PrintedTextListener() = default;
};

class Screen {
  public:
    using Pixels = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

    Screen();

    // Switches to the graphics screen: all pixels 0, the palette loaded, current colour 15.
    void openGraphicsScreen();
    // Every pixel to colour 0 and the text cursor to row 1, column 1.
    void clearScreen();
    void setTextColor(int colour);
    void setTextColor(Colour colour) { setTextColor(static_cast<int>(colour)); }
    // Moves the text cursor; row 1-30, column 1-80.
    void locateText(int row, int column);
    void locateText(TextPosition at) { locateText(at.row, at.column); }

    // Prints an item at the text cursor in the current colour, with the game's wrapping rules.
    void printItem(std::string_view text, Separator separator);
    void printItem(std::int16_t value, Separator separator);
    void printItem(float value, Separator separator);

    // A line or filled box between two corners, both ends included, in the given or the current colour.
    void drawLine(int x1, int y1, int x2, int y2, int colour, LineKind kind);
    void drawLine(int x1, int y1, int x2, int y2, Colour colour, LineKind kind) {
        drawLine(x1, y1, x2, y2, static_cast<int>(colour), kind);
    }
    void drawLine(int x1, int y1, int x2, int y2, LineKind kind);
    // A one-pixel circle outline.
    void drawCircle(int centreX, int centreY, int radius, int colour);
    void drawCircle(int centreX, int centreY, int radius, Colour colour) {
        drawCircle(centreX, centreY, radius, static_cast<int>(colour));
    }

    Sprite captureSprite(int x1, int y1, int x2, int y2) const;
    void putSprite(int x, int y, const Sprite& sprite, PutAction action);

    std::uint8_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * kScreenWidth + x)]; }
    void setPixel(int x, int y, int colour);
    const Pixels& pixels() const { return pixels_; }

    int cursorRow() const { return cursorRow_; }
    // The column where the next character goes; 81 while the move to the next row is pending.
    int cursorColumn() const { return cursorColumn_; }
    int textColor() const { return textColor_; }

    // Paints one character cell at the text cursor without moving it (used by line-input echo and erase).
    void paintCharacter(int row, int column, std::uint8_t character);

    // Where printed text is told (nobody by default). A copy of the screen tells nobody.
    void setTextListener(PrintedTextListener* listener) { listener_.listener = listener; }
    // Whether printed text is told at all; the board's characters are said by the board's own words.
    // Returns the setting before.
    bool setTextTold(bool told);
    // Tells the listener, as a line of its own, words that stand for text printed untold (a table's row
    // heard with its headings). Prints nothing.
    void tellLine(std::string_view text);

  private:
    void printText(std::string_view text, Separator separator);
    void putCharacter(std::uint8_t character);
    void newLine();
    void scrollUp();

    // A link that copies do not share: a copy of the screen is a picture, not the console's screen.
    struct ListenerLink {
        PrintedTextListener* listener = nullptr;
        bool told = true;
        ListenerLink() = default;
        ListenerLink(const ListenerLink&) {}
        ListenerLink& operator=(const ListenerLink&) { return *this; }
    };
    void tellLineEnded();

    ListenerLink listener_;
    Pixels pixels_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int textColor_ = 15;
};

// Whether two pictures are the same, pixel for pixel.
bool samePixels(const Screen::Pixels& one, const Screen::Pixels& other);

} // namespace delvaro
