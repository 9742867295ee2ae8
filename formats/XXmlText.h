// Texts of the XML exchange formats (KML, GPX): what the XML reader hands over turned
// into UTF-8, and the texts of the objects turned into plain ASCII for a document.
//
// The XML reader (XParserXML) decodes nothing: a text reaches the readers with its
// entity and character references and in the bytes of the document's own encoding.
// The readers pass every text they keep through XXmlText::Read with the charset the
// document declares (XXmlText::DeclaredCharset of its first bytes), and set the UTF-8
// text flag of their source. The writers pass every text through XXmlText::Write with
// the encoding of the object's source (XXmlText::SourceIsUtf8), so that the document
// they write is plain ASCII whatever the data held, and any reader decodes it alike.
#pragma once

#include <string>

class XGeoVector;

class XXmlText {
 public:
  // The encodings a document may declare that the readers convert; any other
  // declaration, and no declaration, read as UTF-8.
  enum Charset { Utf8, Latin1, Windows1252 };

  // The encoding named in the XML declaration at the start of the bytes (the first
  // few hundred bytes of the file suffice): "ISO-8859-1" and its aliases give Latin1,
  // "windows-1252" and "cp1252" give Windows1252, the names compared without regard to
  // case; everything else gives Utf8.
  static Charset DeclaredCharset(const std::string& head);
  // The same from the first bytes of the file (Utf8 when it cannot be read).
  static Charset DeclaredCharsetOfFile(const char* path);

  // A text of a document, as UTF-8. The five predefined entities (&amp; &lt; &gt;
  // &quot; &apos;) and the decimal and hexadecimal character references of code points
  // 1 to 0x10FFFF (surrogates excepted) become their characters; any other "&" stays as
  // written. In a Latin1 or Windows1252 document every byte above 127 becomes the UTF-8
  // form of its character; in any other document the bytes stay as they are.
  static std::string Read(const std::string& text, Charset charset);

  // A text of an object for a document: decoded as UTF-8 when utf8 is set (a byte that
  // starts no valid sequence counts as the Latin-1 character of its value), else as
  // Latin-1; then "&", "<", ">", the double quote and every character above 127 are
  // written as "&#N;" with N the code point in decimal. Control characters other than
  // tab, line feed and carriage return, which no XML 1.0 document may hold, are left
  // out. The result is ASCII.
  static std::string Write(const std::string& text, bool utf8);

  // Whether the texts of the object are UTF-8: its source (XGeoVector::Map) has the
  // UTF-8 text flag set.
  static bool SourceIsUtf8(const XGeoVector* object);

  // The UTF-8 form of a code point (at most 0x10FFFF) appended to out.
  static void AppendUtf8(std::string& out, unsigned long code);
};
