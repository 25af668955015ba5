// Table rows and cells. A table in a table's cell (\itap 2 and deeper) ends each cell with
// \nestcell and gives its row's definition only after the row's cells, in \nesttableprops; so
// when such a row begins, its definition is read ahead.
#include <climits>
#include <cstdlib>
#include <vector>

#include "pages/ReadableColours.h"
#include "pages/RtfParser.h"
#include "pages/RtfWords.h"

using rtf_words::clampParam;
using rtf_words::is;

void RtfParser::endCellDefinition(int rightEdge) {
  TableLevel& level = *defining_;
  RtfDocumentBuilder::RowDefinition& row = level.row;
  if (row.cells.size() >= 64) return;
  RtfDocumentBuilder::CellDefinition cell;
  cell.rightEdge = rightEdge;
  if (const auto shading = shadingColor(level.cellBeingDefined.shading)) cell.background = *shading;
  // A side the cell leaves open takes the row's border: its outer edge, or the one between
  // cells.
  const RtfBorder* rowBorders = level.rowBorders;
  const bool first = row.cells.empty();
  // A cell's borders stand on its shading.
  const QColor behind = cell.background.isValid() ? cell.background : kPageBackground;
  const RtfBorder* fallback[4] = {&rowBorders[kTop], first ? &rowBorders[kLeft] : &rowBorders[5],
                                  &rowBorders[kBottom], &rowBorders[5]};
  for (int side = 0; side < 4; ++side) {
    const RtfBorder& own = level.cellBeingDefined.borders[side];
    cell.borders[size_t(side)] = borderPen(own.on ? own : *fallback[side], behind);
  }
  if (!rowBorders[5].on && rowBorders[kRight].on)
    cell.borders[kRight] = borderPen(rowBorders[kRight], behind);
  cell.horizontal = level.cellBeingDefined.horizontal;
  cell.vertical = level.cellBeingDefined.vertical;
  row.cells.push_back(cell);
  level.cellBeingDefined = CellState();
  if (borderTarget_ == BorderTarget::Cell) borderTarget_ = BorderTarget::None;
}

bool RtfParser::handleRowDefinitionWord(QByteArrayView name, int param) {
  using Merge = RtfDocumentBuilder::Merge;
  CellState& cell = defining_->cellBeingDefined;
  if (is(name, "trowd")) {
    defining_->row = RtfDocumentBuilder::RowDefinition();
    cell = CellState();
    for (RtfBorder& border : defining_->rowBorders) border = RtfBorder();
    if (borderTarget_ != BorderTarget::Paragraph) borderTarget_ = BorderTarget::None;
  } else if (is(name, "trql") || is(name, "trqc") || is(name, "trqr")) {
    defining_->row.alignment = is(name, "trqc")   ? Qt::AlignHCenter
                               : is(name, "trqr") ? Qt::AlignRight
                                                  : Qt::AlignLeft;
  } else if (is(name, "trrh")) {
    defining_->row.minHeight = std::abs(clampParam(param, -31680, 31680));
  } else if (is(name, "cellx")) {
    endCellDefinition(clampParam(param, 0, 31680));
  } else if (is(name, "clcbpat")) {
    cell.shading.fill = param;
  } else if (is(name, "clcfpat")) {
    cell.shading.pattern = param;
  } else if (is(name, "clshdng")) {
    cell.shading.share = clampParam(param, 0, 10000);
  } else if (is(name, "clmgf")) {
    cell.horizontal = Merge::First;
  } else if (is(name, "clmrg")) {
    cell.horizontal = Merge::Continued;
  } else if (is(name, "clvmgf")) {
    cell.vertical = Merge::First;
  } else if (is(name, "clvmrg")) {
    cell.vertical = Merge::Continued;
  } else {
    return false;
  }
  return true;
}

bool RtfParser::handleTableWord(QByteArrayView name, int param) {
  if (handleRowDefinitionWord(name, param)) return true;
  if (is(name, "nestcell")) {
    endNestedCell();
  } else if (is(name, "nestrow")) {
    // Only inside \nesttableprops, which ends the nested row.
  } else if (is(name, "cell")) {
    beginBodyContent();
    builder_.endCell(1, blockFormat());
    paragraphStarted_ = false;
    ++tableLevels_[0].cellIndex;
  } else if (is(name, "row")) {
    builder_.endRow(1);
    paragraphStarted_ = false;
    tableLevels_[0].cellIndex = 0;
  } else {
    return false;
  }
  return true;
}

void RtfParser::endNestedCell() {
  const int level = state_.para.tableLevel;
  // Outside a nested table, or beyond the tables built, the cell's end keeps its text apart.
  if (level < 2) return emitChar(u'\t');
  beginBodyContent();
  if (!builder_.endCell(level, blockFormat())) return emitChar(u'\t');
  paragraphStarted_ = false;
  ++tableLevels_[size_t(level - 1)].cellIndex;
}

void RtfParser::endNestedRow() {
  const int level = std::max(2, state_.para.tableLevel);
  if (!builder_.endRow(level)) {
    // A row of a table written as text is a line of it.
    endParagraph();
    return;
  }
  paragraphStarted_ = false;
  tableLevels_[size_t(level - 1)].cellIndex = 0;
}

const RtfDocumentBuilder::RowDefinition& RtfParser::rowDefinition(int level) {
  TableLevel& at = tableLevels_[size_t(level - 1)];
  at.cellIndex = 0;
  if (level >= 2) readNestedRowAhead(level);
  return at.row;
}

// Finds the \nesttableprops that ends the row now beginning at `level` and reads its definition
// into that level. A row whose definition is not found (the table ends first, or the bound on
// reading ahead is spent) keeps the one its level had.
void RtfParser::readNestedRowAhead(int level) {
  if (readAheadLeft_ <= 0) return;
  RtfTokenizer scan(tokenizer_.remaining());
  // The paragraph's table level in each group opened here, as \itap and \pard change it.
  std::vector<int> groupLevels;
  int opened = 0;
  size_t closedBefore = 0;  // groups open before the reading began that it has left
  int current = state_.para.tableLevel;
  // Groups counted from where the reading starts: below 0 are the ones already open.
  int depth = 0;
  constexpr int kNone = INT_MIN;
  int skipFrom = kNone;   // the depth of a group that holds nothing to read
  int propsFrom = kNone;  // the depth of the definition being read
  bool star = false;
  const RtfGroupState savedState = state_;
  const BorderTarget savedTarget = borderTarget_;
  const int savedSide = borderSide_;
  TableLevel& target = tableLevels_[size_t(level - 1)];
  TableLevel found;
  defining_ = &found;
  borderTarget_ = BorderTarget::None;
  bool done = false;
  while (!done && scan.position() < readAheadLeft_) {
    const RtfToken token = scan.next();
    switch (token.kind) {
      case RtfToken::Kind::End:
        done = true;
        break;
      case RtfToken::Kind::GroupOpen:
        star = false;
        if (opened < kMaxDepth) groupLevels.push_back(current);
        ++opened;
        ++depth;
        break;
      case RtfToken::Kind::GroupClose:
        star = false;
        --depth;
        if (opened > 0) {
          --opened;
          if (groupLevels.size() > size_t(opened)) {
            current = groupLevels.back();
            groupLevels.pop_back();
          }
        } else if (++closedBefore <= stack_.size()) {
          // A group open before the reading began: its level is the one the reader saved.
          current = stack_[stack_.size() - closedBefore].para.tableLevel;
        } else {
          done = true;  // the document ends
          break;
        }
        if (skipFrom > depth) skipFrom = kNone;
        if (propsFrom > depth) {
          target.row = found.row;
          target.cellBeingDefined = CellState();
          done = true;
        }
        break;
      case RtfToken::Kind::Symbol:
        star = token.symbol == '*';
        break;
      case RtfToken::Kind::Word: {
        const bool starred = star;
        star = false;
        const QByteArrayView name = token.name;
        if (is(name, "bin")) {
          scan.readBinary(token.hasParam ? token.param : 0);
          break;
        }
        if (skipFrom != kNone) break;
        if (propsFrom != kNone) {
          if (starred) {
            skipFrom = depth;
          } else if (!handleBorderWord(name, token.hasParam, token.param)) {
            handleRowDefinitionWord(name, token.param);
          }
          break;
        }
        if (is(name, "nesttableprops")) {
          if (current == level || (current < 2 && level == 2)) {
            propsFrom = depth;
            handleRowDefinitionWord("trowd", 0);
          } else if (current < level) {
            done = true;  // an outer row ends first
          } else {
            skipFrom = depth;  // a deeper table's row, inside this row's cells
          }
        } else if (starred) {
          skipFrom = depth;
        } else if (is(name, "pard")) {
          current = 0;
        } else if (is(name, "intbl")) {
          current = std::max(current, 1);
        } else if (is(name, "itap")) {
          current = clampParam(token.param, 0, kMaxTableLevel);
          if (current < level) done = true;  // the table ended without its row's definition
        } else if (is(name, "cell") || is(name, "row")) {
          done = true;  // the outer table's cell or row ends first
        }
        break;
      }
      case RtfToken::Kind::Hex:
      case RtfToken::Kind::Text:
        star = false;
        break;
    }
  }
  readAheadLeft_ -= scan.position();
  defining_ = &tableLevels_[0];
  state_ = savedState;
  borderTarget_ = savedTarget;
  borderSide_ = savedSide;
}
