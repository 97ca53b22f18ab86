// The board as a grid for a screen reader, linked in front of the game's module after speech.js: an
// off-screen table with the grid role, a header for each row and column and each cell named by what it
// shows, in the same words the game says ("covered", "2", "marked", "question mark", "magnetic",
// "exploded"). The game tells the page its board before every key of play (delvaroPlay, page.js); the
// mirror changes only the cells that changed, and marks the cursor's cell as the current one. The screen
// reader's own table commands then read a row, a column or a neighbourhood. The canvas stays hidden.
'use strict';

var delvaroGrid = (function () {
  // The state codes of BoardView (Backend.h): 0 to 8 uncovered with that count.
  var MARKED = 9, QUERIED = 10, COVERED = 13, EXPLODED = 14;

  function cellWords(state, magnetic) {
    if (magnetic) return 'magnetic';
    if (state === MARKED) return 'marked';
    if (state === QUERIED) return 'question mark';
    if (state === COVERED) return 'covered';
    if (state === EXPLODED) return 'exploded';
    return String(state % 10);
  }

  var table = document.createElement('table');
  table.id = 'board-grid';
  table.setAttribute('role', 'grid');
  table.setAttribute('aria-readonly', 'true');
  table.hidden = true;
  delvaroSpeech.visuallyHidden(table);
  document.body.appendChild(table);

  // The cells of the board now mirrored, row by row, with the words each shows and the cursor's index.
  var cells = [];
  var shown = [];
  var rows = 0;
  var columns = 0;
  var current = -1;

  function header(tag, scope, text) {
    var element = document.createElement(tag);
    element.setAttribute('scope', scope);
    element.setAttribute('role', scope === 'col' ? 'columnheader' : 'rowheader');
    element.textContent = text;
    return element;
  }

  // A new table for a board of another size: column headers, then a header and the cells of each row.
  function build(board) {
    rows = board.rows;
    columns = board.columns;
    table.textContent = '';
    table.setAttribute('aria-label', 'Board of ' + rows + ' rows by ' + columns + ' columns');
    var head = document.createElement('thead');
    var headings = document.createElement('tr');
    // The corner above the row headers is no cell of the board.
    var corner = document.createElement('td');
    corner.setAttribute('role', 'presentation');
    headings.appendChild(corner);
    for (var column = 1; column <= columns; column++) headings.appendChild(header('th', 'col', 'column ' + column));
    head.appendChild(headings);
    table.appendChild(head);
    var body = document.createElement('tbody');
    cells = [];
    shown = [];
    for (var row = 1; row <= rows; row++) {
      var line = document.createElement('tr');
      line.appendChild(header('th', 'row', 'row ' + row));
      for (column = 1; column <= columns; column++) {
        var cell = document.createElement('td');
        cell.setAttribute('role', 'gridcell');
        line.appendChild(cell);
        cells.push(cell);
        shown.push('');
      }
      body.appendChild(line);
    }
    table.appendChild(body);
    current = -1;
  }

  function showBoard(board) {
    if (board.rows !== rows || board.columns !== columns) build(board);
    for (var index = 0; index < cells.length; index++) {
      var words = cellWords(board.states[index], board.magnetic[index] !== 0);
      if (words === shown[index]) continue;
      shown[index] = words;
      cells[index].textContent = words;
    }
    var cursor = (board.cursorRow - 1) * columns + (board.cursorColumn - 1);
    if (cursor !== current) {
      if (current >= 0) cells[current].removeAttribute('aria-current');
      cells[cursor].setAttribute('aria-current', 'location');
      current = cursor;
    }
  }

  // The grid is there while the board is: during play and its pauses (the help, Magnetic Detection's count),
  // not over the review or the table, whose own words tell what they show.
  delvaroPlay.listen(function (state, changed) {
    if (changed === 'board' && state.board) showBoard(state.board);
    table.hidden = !state.board || (state.prompt !== 'play' && state.prompt !== 'press-enter');
  });

  return { table: table };
})();
