// Reelpress's XML document model: documents, nodes and node lists behind
// reference-counted interfaces, a lenient parser with positioned errors, a
// writer (flat, with line breaks, or indented) in the code page the XML
// declaration names, and a small path language.
//
//   IntfPtr<IXMLDocument> doc = XMLDocumentFromFile(u"skin.xml");
//   if (doc && doc->GetParseError()->GetErrorCode() == 0) ...
//
// Names are looked up with case ignored; end tags must match exactly.
#pragma once
#include "XmlChars.h"
#include "XmlDocument.h"
#include "XmlException.h"
#include "XmlIntf.h"
#include "XmlLists.h"
#include "XmlNode.h"
#include "XmlPath.h"
#include "XmlTextStream.h"
