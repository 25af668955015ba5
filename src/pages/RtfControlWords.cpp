// What each control word does to the reader's state. Unknown words are ignored, as RTF readers
// must; unknown destinations marked with \* are skipped whole.
#include <QTextDocument>
#include <array>
#include <string_view>

#include "pages/RtfCharsets.h"
#include "pages/RtfParser.h"
#include "pages/RtfWords.h"

using rtf_words::clampParam;
using rtf_words::is;
using rtf_words::isOneOf;

namespace {
// Destinations that hold nothing to show. AbiWord writes its own frame settings
// (abiframeprops) without \*.
constexpr std::array<std::string_view, 41> kIgnoredDestinations = {
    "nonesttables",  // the nested tables again, flattened for readers without them
    "stylesheet",   "info",
    "header",       "headerl",
    "headerr",      "headerf",
    "footer",       "footerl",
    "footerr",      "footerf",
    "footnote",     "annotation",
    "xe",           "tc",
    "txe",          "rxe",
    "fldinst",      "nonshppict",
    "pn",           "objdata",
    "themedata",    "colorschememapping",
    "datastore",    "latentstyles",
    "generator",    "rsidtbl",
    "revtbl",       "filetbl",
    "listname",     "levelnumbers",
    "falt",         "panose",
    "template",     "docvar",
    "userprops",    "bkmkstart",
    "bkmkend",      "pgdsctbl",
    "xmlnstbl",     "abiframeprops"};

// Destinations whose text is shown like the body's.
constexpr std::array<std::string_view, 7> kShownDestinations = {
    "field", "fldrslt", "shppict", "object", "result", "shprslt", "shptxt"};
}  // namespace

// A star only raises a flag, which the next symbol or word takes down again. Symbols go through
// emitChar(), except the three that can complete a two-byte character, which go through
// handleByte() while a lead byte is waiting.
void RtfParser::handleSymbol(char symbol) {
  if (symbol == '*') {
    star_ = true;
    return;
  }
  star_ = false;
  if (skipFallback()) return;
  // This test must come before the reset below, which would drop the lead byte. In Shift_JIS, for
  // example, 0x83 followed by an escaped backslash (0x5C) is one katakana letter, not a stray byte
  // and a backslash.
  if (decoder_.waiting() && (symbol == '\\' || symbol == '{' || symbol == '}')) {
    // Escaped, these are also the trail bytes of two-byte characters.
    handleByte(static_cast<unsigned char>(symbol));
    return;
  }
  decoder_.reset();
  switch (symbol) {
    case '\\':
    case '{':
    case '}':
      emitChar(char16_t(symbol));
      break;
    case '~':
      emitChar(u'\u00A0');
      break;
    case '-':
      emitChar(u'\u00AD');
      break;
    case '_':
      emitChar(u'\u2011');
      break;
    case '\t':
      emitChar(u'\t');
      break;
    // Other symbols show nothing, but they have still cleared the star and ended a waiting
    // character.
    default:
      break;
  }
}

// Tries the word in a fixed order: binary data, then a change of destination, then the words of
// the current destination, and last the words of the body. The tables' destinations return from
// the switch, so a \b in the font table cannot make the body bold. Among the body handlers the
// first that returns true ends the search.
void RtfParser::handleWord(const RtfToken& token) {
  const QByteArrayView name = token.name;
  // The star is copied and cleared before any return, so it marks just the word right after it and
  // cannot leak into a later one.
  const bool starred = star_;
  star_ = false;
  decoder_.reset();  // a word between a lead byte and its trail ends the character

  // \bin's bytes belong to the stream whatever the destination; they must never be read as RTF.
  if (is(name, "bin")) {
    // Comes before the Skip test because a skipped group can hold binary data too. Without a
    // number the length asked for is zero. Outside a picture the bytes are read and dropped.
    const QByteArrayView bytes = tokenizer_.readBinary(token.hasParam ? token.param : 0);
    if (state_.destination == RtfDestination::Picture) picture_.appendBinary(bytes);
    return;
  }
  // Comes before the destination words, so that a \pict or \field inside a skipped group cannot
  // switch showing on again.
  if (state_.destination == RtfDestination::Skip) return;
  if (skipFallback()) return;

  if (handleDestinationWord(name)) return;
  // Tested after handleDestinationWord(), so a known destination such as \shppict works with or
  // without its star. Any other starred word silences the group, even one that would be plain
  // formatting without the star.
  if (starred) {
    state_.destination = RtfDestination::Skip;
    return;
  }
  const int param = token.param;
  switch (state_.destination) {
    case RtfDestination::FontTable:
      // \fcharset and \cpg write the same field, so the later of the two decides. A \cpg of 0 or
      // less is ignored, while \fcharset0 stores 0, which leaves the font on the document's own
      // page.
      if (is(name, "f"))
        fontIndex_ = param;
      else if (is(name, "fcharset"))
        fontBeingRead_.codePage = RtfCodePageOfCharset(param);
      else if (is(name, "cpg") && param > 0)
        fontBeingRead_.codePage = param;
      return;
    case RtfDestination::ColorTable:
      if (is(name, "red"))
        red_ = clampParam(param, 0, 255);
      else if (is(name, "green"))
        green_ = clampParam(param, 0, 255);
      else if (is(name, "blue"))
        blue_ = clampParam(param, 0, 255);
      else
        return;
      // Reached only after one of the three components. \red0 alone therefore counts as a colour
      // that was given, while an entry naming no component leaves the flag as it was.
      colorSet_ = true;
      return;
    case RtfDestination::Picture:
      handlePictureWord(name, param);
      return;
    case RtfDestination::ListTable:
    case RtfDestination::List:
    case RtfDestination::ListLevel:
    case RtfDestination::ListOverrides:
    case RtfDestination::ListOverrideLevel:
      handleListWord(name, param);
      return;
    case RtfDestination::ShapeProperty:
    case RtfDestination::ShapePropertyName:
    case RtfDestination::ShapePropertyValue:
      return;
    case RtfDestination::NestedRowProperties:
      if (is(name, "nestrow")) endNestedRow();
      return;
    case RtfDestination::ListLevelText:
      // In a level's text the only other words with an effect are those that change the
      // destination; formatting words are dropped here and do not reach the body's state.
      if (is(name, "u")) emitChar(char16_t(param < 0 ? param + 65536 : param));
      if (is(name, "u")) fallbackLeft_ = state_.unicodeSkip;
      return;
    default:
      break;
  }

  if (is(name, "u")) {
    const int code = param < 0 ? param + 65536 : param;
    if (code >= 0 && code <= 0xFFFF) emitChar(char16_t(code));
    // Set even when the number was out of range and nothing was emitted, because the replacement
    // characters for older readers follow in either case.
    fallbackLeft_ = state_.unicodeSkip;
    return;
  }
  if (is(name, "uc")) {
    state_.unicodeSkip = clampParam(param, 0, 1000);
    return;
  }
  if (is(name, "ansicpg")) {
    if (param > 0) ansiCodePage_ = param;
    return;
  }
  // Older files name their character set instead; an \ansicpg after it still decides.
  if (is(name, "mac") || is(name, "pc") || is(name, "pca")) {
    ansiCodePage_ = is(name, "mac") ? 10000 : is(name, "pc") ? 437 : 850;
    return;
  }
  if (is(name, "deftab")) {
    // Narrower stops than a character are a broken header, not an author's wish.
    defaultTab_ = param >= 60 ? clampParam(param, 60, 31680) : 720;
    return;
  }
  if (is(name, "deff")) {
    defaultFont_ = param;
    return;
  }
  if (is(name, "par")) {
    endParagraph();
    return;
  }
  // The television shows the first printed page; a break before anything shows opens it.
  if (is(name, "page")) {
    if (builder_.hasContent()) {
      // The paragraph is closed first, so that text before the break is finished before its page
      // is.
      endParagraph();
      builder_.endPage();
    }
    return;
  }
  if (is(name, "sect")) {
    endParagraph();
    // Asked after endParagraph(), so that the section's last paragraph can count as content. The
    // break is only noted here, because \sbknone or \sbkcol comes after \sect, among the next
    // section's own words, and must still be able to cancel it.
    sectionBreakPending_ = builder_.hasContent();
    return;
  }
  if (is(name, "sbknone") || is(name, "sbkcol")) {
    sectionBreakPending_ = false;
    return;
  }
  // A footnote's mark in the text; its own text, at the foot of a printed page, is not shown.
  if (is(name, "chftn")) return emitBodyText(QString::number(++footnotes_));
  if (is(name, "line")) return emitChar(u'\u2028');
  if (is(name, "tab")) return emitChar(u'\t');
  if (is(name, "bullet")) return emitChar(u'\u2022');
  if (is(name, "endash")) return emitChar(u'\u2013');
  if (is(name, "emdash")) return emitChar(u'\u2014');
  if (is(name, "lquote")) return emitChar(u'\u2018');
  if (is(name, "rquote")) return emitChar(u'\u2019');
  if (is(name, "ldblquote")) return emitChar(u'\u201C');
  if (is(name, "rdblquote")) return emitChar(u'\u201D');
  if (is(name, "emspace")) return emitChar(u'\u2003');
  if (is(name, "enspace")) return emitChar(u'\u2002');
  if (is(name, "qmspace")) return emitChar(u'\u2005');
  if (is(name, "zwj")) return emitChar(u'\u200D');
  if (is(name, "zwnj")) return emitChar(u'\u200C');
  if (handleCharWord(name, token.hasParam, param)) return;
  if (handleParaWord(name, token.hasParam, param)) return;
  if (handleBorderWord(name, token.hasParam, param)) return;
  if (handleTabWord(name, param)) return;
  if (handleShapeWord(name, param)) return;
  // Last in line, so its result does not matter: a word that nobody has claimed by now is ignored.
  handleTableWord(name, param);
}

// Switches state_.destination and empties what the new destination is going to collect. True means
// the word is dealt with, also where nothing switches, as for \field; this keeps handleWord() from
// skipping a starred group of that kind. The words with rules of their own are tested before the
// two lists, so \shprslt is settled by its own branch although it is also among the shown ones.
bool RtfParser::handleDestinationWord(QByteArrayView name) {
  RtfDestination& destination = state_.destination;
  if (is(name, "fonttbl")) {
    destination = RtfDestination::FontTable;
    fontBeingRead_ = RtfFont();
  } else if (is(name, "colortbl")) {
    destination = RtfDestination::ColorTable;
    // A second colour table replaces the first. Adding to it would shift the indexes that \cf and
    // the other colour words use.
    colors_.clear();
    colorSet_ = false;
  } else if (is(name, "pict")) {
    destination = RtfDestination::Picture;
    // Format, size and data start afresh, so nothing of an earlier picture is left in one that
    // omits some of its words.
    picture_ = RtfPicture();
  } else if (is(name, "listtable")) {
    destination = RtfDestination::ListTable;
  } else if (is(name, "listoverridetable")) {
    destination = RtfDestination::ListOverrides;
  } else if (is(name, "lfolevel")) {
    // Only directly inside the override table does the word open a level. Elsewhere the group is
    // skipped, so its words cannot change a list.
    if (destination == RtfDestination::ListOverrides) {
      destination = RtfDestination::ListOverrideLevel;
      lists_.beginOverrideLevel();
    } else {
      destination = RtfDestination::Skip;
    }
  } else if (is(name, "leveltext")) {
    // The old destination is read before it is overwritten: the text is a marker's template only
    // when the group stands in a \listlevel.
    destination = destination == RtfDestination::ListLevel ? RtfDestination::ListLevelText
                                                           : RtfDestination::Skip;
    levelText_.clear();
  } else if (is(name, "listtext") || is(name, "pntext")) {
    // The list table, when there is one, makes the markers; these are only their stored form.
    destination = lists_.empty() ? RtfDestination::ListText : RtfDestination::Skip;
  } else if (is(name, "sp")) {
    destination = RtfDestination::ShapeProperty;
  } else if (is(name, "sn")) {
    destination = RtfDestination::ShapePropertyName;
    // The \sv branch below compares this name with "pib", so the name has to be read before its
    // value. Emptying it here keeps one property's name from running into the next.
    shapePropertyName_.clear();
  } else if (is(name, "sv")) {
    // Only the shape's picture is shown; its other properties are numbers and names.
    destination = destination == RtfDestination::ShapeProperty && shapePropertyName_ == "pib"
                      ? RtfDestination::ShapePropertyValue
                      : RtfDestination::Skip;
  } else if (is(name, "shp")) {
    // Both are cleared for each shape: the flag so that this shape's \shprslt is judged by this
    // shape alone, the edges so that a missing \shpright does not take the previous shape's
    // number.
    shapeShown_ = false;
    for (int& edge : shapeEdges_) edge = 0;
  } else if (is(name, "shprslt")) {
    // The result is what older readers show instead of the shape: not wanted when it showed.
    if (shapeShown_) destination = RtfDestination::Skip;
  } else if (is(name, "nesttableprops")) {
    // A nested row's definition, after its cells: read ahead when the row began. Only the row's
    // end counts here; its \trowd is not the outer table's.
    destination = RtfDestination::NestedRowProperties;
  } else if (is(name, "shpinst")) {
    // Its properties and text box are read within it.
  } else if (isOneOf(name, kIgnoredDestinations)) {
    destination = RtfDestination::Skip;
  } else if (isOneOf(name, kShownDestinations)) {
    // Shown as they are; nothing to switch.
  } else {
    return false;
  }
  return true;
}

// Accepts a word only at the depth where it belongs, because the two list tables share names: in
// the override table \listid says which list is overridden, in a \list it gives the list its own
// number. Words at the wrong depth are swallowed, and the result is true in every case.
bool RtfParser::handleListWord(QByteArrayView name, int param) {
  RtfDestination& destination = state_.destination;
  if (destination == RtfDestination::ListOverrides) {
    if (is(name, "listoverride"))
      lists_.beginOverride();
    else if (is(name, "listid"))
      lists_.setOverrideList(param);
    else if (is(name, "ls"))
      lists_.setOverrideNumber(param);
    return true;
  }
  if (destination == RtfDestination::ListOverrideLevel) {
    if (is(name, "listoverridestartat")) {
      lists_.overrideStartAt();
    } else if (is(name, "listoverrideformat")) {
      lists_.overrideFormat();
    } else if (is(name, "levelstartat")) {
      lists_.setOverrideStartAt(param);
    } else if (is(name, "listlevel")) {
      // From here the override's level is read as a list's own level is, by the ListLevel branch
      // below, which writes to whatever level lists_.currentLevel() gives.
      destination = RtfDestination::ListLevel;
      lists_.beginOverrideFormat();
      levelFontIsLatin_ = true;
    }
    return true;
  }
  if (is(name, "list") && destination == RtfDestination::ListTable) {
    destination = RtfDestination::List;
    lists_.beginList();
  } else if (is(name, "listlevel") && destination == RtfDestination::List) {
    destination = RtfDestination::ListLevel;
    lists_.beginLevel();
    // Tells which script the next \af belongs to. \loch and \hich set it and \dbch clears it, so
    // in \loch\af3\dbch\af13 the associated font becomes 3 and the 13 is ignored. It starts true
    // for an \af that comes with no script word before it.
    levelFontIsLatin_ = true;
  } else if (is(name, "listid") && destination == RtfDestination::List) {
    lists_.setListId(param);
  } else if (destination == RtfDestination::ListLevel) {
    // Without a current level the words are dropped.
    if (RtfListTable::Level* level = lists_.currentLevel()) {
      if (is(name, "levelnfc") || is(name, "levelnfcn"))
        level->format = param;
      else if (is(name, "levelstartat"))
        level->startAt = param;
      else if (is(name, "f"))
        level->font = param;
      else if (is(name, "loch") || is(name, "hich") || is(name, "dbch"))
        levelFontIsLatin_ = !is(name, "dbch");
      else if (is(name, "af") && levelFontIsLatin_)
        level->associatedFont = param;
    }
  }
  return true;
}

// Fills picture_ with the format and the sizes as the file gives them, without checking them. When
// several format words come, the last one counts; the number that may follow one, as in
// \wmetafile8, is not kept.
bool RtfParser::handlePictureWord(QByteArrayView name, int param) {
  using Format = RtfPicture::Format;
  if (is(name, "pngblip"))
    picture_.format = Format::Png;
  else if (is(name, "jpegblip"))
    picture_.format = Format::Jpeg;
  else if (is(name, "wmetafile"))
    picture_.format = Format::WindowsMetafile;
  else if (is(name, "emfblip"))
    picture_.format = Format::EnhancedMetafile;
  else if (is(name, "dibitmap"))
    picture_.format = Format::Bitmap;
  else if (is(name, "picw"))
    picture_.width = param;
  else if (is(name, "pich"))
    picture_.height = param;
  else if (is(name, "picwgoal"))
    picture_.goalWidth = param;
  else if (is(name, "pichgoal"))
    picture_.goalHeight = param;
  else if (is(name, "picscalex"))
    picture_.scaleX = param;
  else if (is(name, "picscaley"))
    picture_.scaleY = param;
  else
    return false;
  return true;
}

bool RtfParser::handleCharWord(QByteArrayView name, bool hasParam, int param) {
  RtfCharState& chars = state_.chars;
  // RTF's switches: \b and \b1 turn bold on, \b0 turns it off.
  const bool on = !hasParam || param != 0;
  if (is(name, "plain")) {
    chars = RtfCharState();
    // Has to follow the assignment above, which replaces the whole state, size included.
    chars.halfPoints = 24;  // RTF's own default size, 12 points
  } else if (is(name, "f")) {
    chars.font = param;
  } else if (is(name, "fs")) {
    // Half points: \fs24 is 12 points, and the limit of 3276 is 1638 points. \fs without a number
    // means 24, but \fs0 stays 0.
    chars.halfPoints = hasParam ? clampParam(param, 0, 3276) : 24;
  } else if (is(name, "afs")) {
    chars.associatedHalfPoints = hasParam ? clampParam(param, 0, 3276) : 0;
  } else if (is(name, "b")) {
    chars.bold = on;
  } else if (is(name, "i")) {
    chars.italic = on;
  } else if (is(name, "strike") || is(name, "striked")) {
    chars.strike = on;
  } else if (is(name, "v")) {
    chars.hidden = on;
  } else if (is(name, "caps")) {
    chars.caps = on;
  } else if (is(name, "scaps")) {
    chars.smallCaps = on;
  } else if (is(name, "ul") || is(name, "ulw")) {
    chars.underline = on ? RtfUnderline::Single : RtfUnderline::None;
  } else if (is(name, "ulnone")) {
    chars.underline = RtfUnderline::None;
  } else if (is(name, "uldb")) {
    chars.underline = on ? RtfUnderline::Double : RtfUnderline::None;
  } else if (is(name, "uld") || is(name, "ulthd")) {
    chars.underline = on ? RtfUnderline::Dotted : RtfUnderline::None;
  } else if (is(name, "uldash") || is(name, "uldashd") || is(name, "uldashdd") ||
             is(name, "ulldash") || is(name, "ulthdash") || is(name, "ulthdashd") ||
             is(name, "ulthdashdd") || is(name, "ulthldash")) {
    chars.underline = on ? RtfUnderline::Dashed : RtfUnderline::None;
  } else if (is(name, "ulwave") || is(name, "ulhwave") || is(name, "ululdbwave")) {
    chars.underline = on ? RtfUnderline::Wave : RtfUnderline::None;
  } else if (is(name, "ulth")) {
    chars.underline = on ? RtfUnderline::Thick : RtfUnderline::None;
  } else if (is(name, "super")) {
    chars.vertical = on ? RtfVertical::Super : RtfVertical::Normal;
  } else if (is(name, "sub")) {
    chars.vertical = on ? RtfVertical::Sub : RtfVertical::Normal;
  } else if (is(name, "nosupersub")) {
    chars.vertical = RtfVertical::Normal;
  } else if (is(name, "up")) {
    chars.vertical = hasParam && param == 0 ? RtfVertical::Normal : RtfVertical::Super;
  } else if (is(name, "dn")) {
    chars.vertical = hasParam && param == 0 ? RtfVertical::Normal : RtfVertical::Sub;
  } else if (is(name, "cf")) {
    chars.foreground = param;
  } else if (is(name, "cb") || is(name, "highlight") || is(name, "chcbpat")) {
    // Index 0 means "no background" for these words, whatever the table's first entry is.
    chars.background = param > 0 ? param : -1;
  } else {
    return false;
  }
  return true;
}

// Stores the paragraph's settings in state_.para. Pairs such as \li and \lin share a field, so the
// later one counts. \intbl raises the table level to at least 1 and does not lower a deeper one
// from \itap, while \itap sets the level outright and can take the paragraph out of the table with
// 0.
bool RtfParser::handleParaWord(QByteArrayView name, bool hasParam, int param) {
  RtfParaState& para = state_.para;
  // The sign survives the clamp, since RTF gives it a meaning: \fi-360 is a hanging indent, and a
  // negative \sl asks for an exact line height.
  const int twips = clampParam(param, -31680, 31680);  // 22 inches either way
  if (is(name, "pard")) {
    para = RtfParaState();
    // The border target and the half-read tab live outside state_.para, so they need their own
    // reset. Otherwise a \brdrs after \pard could turn on a border of the side named before it.
    borderTarget_ = BorderTarget::None;
    tabBeingDefined_ = RtfTab();
  } else if (is(name, "cbpat"))
    para.shading.fill = param;
  else if (is(name, "cfpat"))
    para.shading.pattern = param;
  else if (is(name, "shading"))
    para.shading.share = clampParam(param, 0, 10000);
  else if (is(name, "ql"))
    para.alignment = RtfAlignment::Left;
  else if (is(name, "qc"))
    para.alignment = RtfAlignment::Center;
  else if (is(name, "qr"))
    para.alignment = RtfAlignment::Right;
  else if (is(name, "qj") || is(name, "qd"))
    para.alignment = RtfAlignment::Justify;
  else if (is(name, "rtlpar") || is(name, "ltrpar"))
    para.rightToLeft = is(name, "rtlpar");
  else if (is(name, "li") || is(name, "lin"))
    para.leftIndent = twips;
  else if (is(name, "ri") || is(name, "rin"))
    para.rightIndent = twips;
  else if (is(name, "fi"))
    para.firstIndent = twips;
  else if (is(name, "sb"))
    para.spaceBefore = twips;
  else if (is(name, "sa"))
    para.spaceAfter = twips;
  else if (is(name, "sl"))
    para.lineSpacing = twips;
  else if (is(name, "slmult"))
    para.lineMultiple = !hasParam || param != 0;
  else if (is(name, "intbl"))
    para.tableLevel = std::max(para.tableLevel, 1);
  else if (is(name, "itap"))
    para.tableLevel = clampParam(param, 0, kMaxTableLevel);
  else if (is(name, "ls"))
    para.listOverride = param;
  else if (is(name, "ilvl"))
    para.listLevel = clampParam(param, 0, 8);
  else if (is(name, "pagebb"))
    para.pageBreakBefore = !hasParam || param != 0;
  else if (is(name, "s"))
    para.style = param;
  else if (is(name, "contextualspace"))
    para.contextualSpace = !hasParam || param != 0;
  else
    return false;
  return true;
}

namespace {
// The words that give a border its style. A side named without one has no border, as in Word:
// its width and colour alone draw nothing.
constexpr std::array<std::string_view, 30> kBorderStyles = {
    "brdrs",       "brdrth",     "brdrsh",       "brdrdb",     "brdrdot",        "brdrdash",
    "brdrhair",    "brdrdashsm", "brdrdashd",    "brdrdashdd", "brdrdashdotstr", "brdrtriple",
    "brdrtnthsg",  "brdrthtnsg", "brdrtnthtnsg", "brdrtnthmg", "brdrthtnmg",     "brdrtnthtnmg",
    "brdrtnthlg",  "brdrthtnlg", "brdrtnthtnlg", "brdrwavy",   "brdrwavydb",     "brdrdashdot",
    "brdrengrave", "brdremboss", "brdroutset",   "brdrinset",  "brdrframe",      "brdrdotdash"};
}  // namespace

// Works in two steps. A side's word records the target and the side; the style, width and colour
// words after it change that border through applyToBorders(). So \brdrt\brdrs\brdrw10\brdrcf2
// turns on the paragraph's top border, 10 twips wide in colour 2.
bool RtfParser::handleBorderWord(QByteArrayView name, bool hasParam, int param) {
  static constexpr std::array<std::string_view, 4> kParagraphSides = {"brdrt", "brdrl", "brdrb",
                                                                      "brdrr"};
  static constexpr std::array<std::string_view, 4> kCellSides = {"clbrdrt", "clbrdrl", "clbrdrb",
                                                                 "clbrdrr"};
  static constexpr std::array<std::string_view, 6> kRowSides = {"trbrdrt", "trbrdrl", "trbrdrb",
                                                                "trbrdrr", "trbrdrh", "trbrdrv"};
  // A side's word starts its border afresh; only a style word that follows turns it on.
  for (int side = 0; side < 4; ++side) {
    if (is(name, kParagraphSides[size_t(side)])) {
      borderTarget_ = BorderTarget::Paragraph;
      borderSide_ = side;
      state_.para.borders[side] = RtfBorder();
      return true;
    }
    if (is(name, kCellSides[size_t(side)])) {
      borderTarget_ = BorderTarget::Cell;
      borderSide_ = side;
      defining_->cellBeingDefined.borders[side] = RtfBorder();
      return true;
    }
  }
  // A row has six borders: after its four outer sides come the lines between its cells, horizontal
  // as 4 and vertical as 5.
  for (int side = 0; side < 6; ++side) {
    if (is(name, kRowSides[size_t(side)])) {
      borderTarget_ = BorderTarget::Row;
      borderSide_ = side;
      defining_->rowBorders[side] = RtfBorder();
      return true;
    }
  }
  if (is(name, "box")) {
    borderTarget_ = BorderTarget::Paragraph;
    // For a paragraph 4 means all four sides at once, which applyToBorders() tests before it uses
    // the number as an index. For a row the same 4 is \trbrdrh.
    borderSide_ = 4;
    for (RtfBorder& border : state_.para.borders) border = RtfBorder();
    return true;
  }
  // The border between paragraphs of one box and the bar beside them are not drawn; their style,
  // width and colour must not reach the side named before them.
  if (is(name, "brdrbtw") || is(name, "brdrbar")) {
    borderTarget_ = BorderTarget::None;
    return true;
  }
  // From here on every word beginning with brdr counts as handled, even one without effect such as
  // \brdrsp. The cell and row words begin with cl and tr, so those not matched above go on to the
  // later handlers.
  if (!name.startsWith("brdr")) return false;
  if (is(name, "brdrw")) {
    const int width = clampParam(param, 0, 300);
    applyToBorders([width](RtfBorder& border) { border.width = width; });
  } else if (is(name, "brdrcf")) {
    applyToBorders([param](RtfBorder& border) { border.color = param; });
  } else if (is(name, "brdrnone") || is(name, "brdrnil") || is(name, "brdrtbl")) {
    applyToBorders([](RtfBorder& border) { border.on = false; });
  } else if (isOneOf(name, kBorderStyles)) {
    const bool isDouble = is(name, "brdrdb");
    const bool thick = is(name, "brdrth");
    applyToBorders([isDouble, thick](RtfBorder& border) {
      border.on = true;
      // Written for every style, so a \brdrs after \brdrdb makes the border single again.
      border.isDouble = isDouble;
      // Raises the width to at least 30 twips, but the order of the words matters: \brdrw15\brdrth
      // gives 30, while \brdrth\brdrw15 ends at 15.
      if (thick) border.width = std::max(border.width, 30);
    });
  }
  (void)hasParam;
  return true;
}

// Passes the change to the border, or to the four of a box, that the last side word chose. With no
// target the change is dropped, which is how the words after \pard, \brdrbtw or \brdrbar lose
// their effect.
void RtfParser::applyToBorders(const std::function<void(RtfBorder&)>& change) {
  switch (borderTarget_) {
    case BorderTarget::None:
      return;
    case BorderTarget::Paragraph:
      if (borderSide_ == 4) {
        for (RtfBorder& border : state_.para.borders) change(border);
      } else {
        change(state_.para.borders[borderSide_]);
      }
      return;
    case BorderTarget::Cell:
      change(defining_->cellBeingDefined.borders[borderSide_]);
      return;
    case BorderTarget::Row:
      change(defining_->rowBorders[borderSide_]);
      return;
  }
}

// RTF puts a stop's kind and leader before its position, so they gather in tabBeingDefined_ until
// \tx or \tb stores the stop. \tqr\tldot\tx9000 gives a right-aligned stop at 9000 twips with a
// dotted leader.
bool RtfParser::handleTabWord(QByteArrayView name, int param) {
  if (is(name, "tx") || is(name, "tb")) {
    tabBeingDefined_.position = clampParam(param, 0, 31680);
    // A paragraph keeps its first 64 stops. Later ones are dropped, but the reset below still
    // runs, so their kind and leader do not pass to another stop.
    if (state_.para.tabs.size() < 64) state_.para.tabs.push_back(tabBeingDefined_);
    tabBeingDefined_ = RtfTab();
  } else if (is(name, "tqr")) {
    tabBeingDefined_.kind = RtfTabKind::Right;
  } else if (is(name, "tqc")) {
    tabBeingDefined_.kind = RtfTabKind::Center;
  } else if (is(name, "tqdec")) {
    tabBeingDefined_.kind = RtfTabKind::Decimal;
  } else if (is(name, "tldot")) {
    tabBeingDefined_.leader = u'.';
  } else if (is(name, "tlhyph")) {
    tabBeingDefined_.leader = u'-';
  } else if (is(name, "tlul") || is(name, "tlth")) {
    tabBeingDefined_.leader = u'_';
  } else if (is(name, "tleq")) {
    tabBeingDefined_.leader = u'=';
  } else {
    return false;
  }
  return true;
}

// Reads the shape's edges, in the order left, top, right, bottom, and also the page's width and
// side margins, all in twips and within 22 inches.
bool RtfParser::handleShapeWord(QByteArrayView name, int param) {
  const double twips = clampParam(param, -31680, 31680);
  if (is(name, "shpleft")) {
    shapeEdges_[0] = int(twips);
  } else if (is(name, "shptop")) {
    shapeEdges_[1] = int(twips);
  } else if (is(name, "shpright")) {
    shapeEdges_[2] = int(twips);
  } else if (is(name, "shpbottom")) {
    shapeEdges_[3] = int(twips);
  } else if (is(name, "paperw")) {
    // At least 1, so a \paperw of zero or less cannot leave the page without a width. The margins
    // below may be 0 but not negative.
    paperWidth_ = std::max(1, int(twips));
  } else if (is(name, "margl")) {
    leftMargin_ = std::max(0, int(twips));
  } else if (is(name, "margr")) {
    rightMargin_ = std::max(0, int(twips));
  } else {
    return false;
  }
  return true;
}
