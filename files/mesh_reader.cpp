/*
 * Turns Gmsh or Z88 text into nodes and tetrahedra. Both parsers empty the caller's mesh, fill a
 * local one and move it over only at the end, so a refused file leaves the caller with an empty
 * mesh. Gmsh text is walked by its section words, and its freely chosen node numbers go through a
 * map that the element section needs, so nodes must come first. Z88 text has a fixed order, in
 * which a node's number is its place in the list, counted from 1.
 */
#include "files/mesh_reader.h"

#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include "files/millimetres.h"
#include "files/number_text.h"

namespace norvanta {
namespace {

// Takes three tokens, even across line breaks. At the end of the text the token is empty, which
// does not parse, so a cut-off point is refused like a malformed one.
std::optional<Vec3> ParsePoint(TextScanner& scan) {
    Vec3 p;
    for (double& c : p) {
        std::optional<double> value = ParseMillimetres(scan.NextToken());
        if (!value) return std::nullopt;
        c = *value;
    }
    return p;
}

// A count read from a file is trusted only as far as the data present could
// hold that many entries of at least minimumBytes each.
std::optional<int64_t> ParseCount(std::string_view token, size_t bytesLeft, size_t minimumBytes) {
    // With 1000 bytes left and 8 bytes per entry, a count of 125 passes and 126 is refused. This
    // keeps a false count from reserving far more memory than the file could fill.
    std::optional<int64_t> count = ParseInt(token);
    if (!count || *count < 0 || uint64_t(*count) > bytesLeft / minimumBytes) return std::nullopt;
    return count;
}

// Gmsh element types and their node counts; 0 for types this reader does not
// know, which are skipped by their line.
int GmshNodesPerElement(int64_t type) {
    switch (type) {
    case 1: return 2;    // line
    case 2: return 3;    // triangle
    case 3: return 4;    // quadrangle
    case 4: return 4;    // tetrahedron
    case 5: return 8;    // hexahedron
    case 6: return 6;    // prism
    case 7: return 5;    // pyramid
    case 8: return 3;    // second-order line
    case 9: return 6;    // second-order triangle
    case 11: return 10;  // second-order tetrahedron
    case 15: return 1;   // point
    default: return 0;
    }
}

constexpr int kGmshTetrahedron = 4;

Status ParseGmshNodes(TextScanner& scan, size_t bytesLeft, TetraMesh& mesh,
                      std::unordered_map<int64_t, uint32_t>& index) {
    // The shortest node is four one-character words, each with a separator, which makes 8 bytes.
    std::optional<int64_t> count = ParseCount(scan.NextToken(), bytesLeft, 8);
    if (!count) return Status::Fail("the $Nodes count is missing or larger than the file");
    mesh.nodes.reserve(size_t(*count));
    index.reserve(size_t(*count));
    for (int64_t n = 0; n < *count; ++n) {
        std::optional<int64_t> number = ParseInt(scan.NextToken());
        if (!number) return Status::Fail("node " + std::to_string(n + 1) + " has no valid number");
        std::optional<Vec3> p = ParsePoint(scan);
        if (!p) return Status::Fail("node " + std::to_string(*number) + " has a malformed or non-finite coordinate");
        // The map stores the size before push_back, which is the index the node is about to get.
        // For a number already present, emplace inserts nothing and returns false.
        if (!index.emplace(*number, uint32_t(mesh.nodes.size())).second)
            return Status::Fail("node number " + std::to_string(*number) + " appears twice");
        mesh.nodes.push_back(*p);
    }
    if (scan.NextToken() != "$EndNodes") return Status::Fail("the node list does not end with $EndNodes");
    return Status::Ok();
}

Status ParseGmshElements(TextScanner& scan, size_t bytesLeft, TetraMesh& mesh,
                         const std::unordered_map<int64_t, uint32_t>& index) {
    // The three leading words of an element line, with their separators, take at least 6 bytes.
    std::optional<int64_t> count = ParseCount(scan.NextToken(), bytesLeft, 6);
    if (!count) return Status::Fail("the $Elements count is missing or larger than the file");
    // The scan stands right behind the count, so this drops the rest of that line. Without it the
    // first element line read would be this remainder.
    scan.NextLine();
    for (int64_t e = 0; e < *count; ++e) {
        std::string_view line = scan.NextLine();
        TextScanner fields(line);
        std::optional<int64_t> number = ParseInt(fields.NextToken());
        std::optional<int64_t> type = ParseInt(fields.NextToken());
        std::optional<int64_t> tags = ParseInt(fields.NextToken());
        if (!number || !type || !tags || *tags < 0)
            return Status::Fail("element line " + std::to_string(e + 1) + " is malformed");
        int nodes = GmshNodesPerElement(*type);
        // The whole line has already been taken from the main scan, so going on to the next one is
        // enough. A skipped line still counts towards the stated number of elements.
        if (nodes == 0) continue;
        // Tags are read only to get past them. The fields end with the line, so a tag count that
        // is too large fails at the first missing tag instead of running into the next element.
        for (int64_t t = 0; t < *tags; ++t)
            if (!ParseInt(fields.NextToken()))
                return Status::Fail("element " + std::to_string(*number) + " has a malformed tag");
        std::array<uint32_t, 4> corners{};
        for (int n = 0; n < nodes; ++n) {
            std::optional<int64_t> node = ParseInt(fields.NextToken());
            // A missing or malformed number is treated like an unknown node: both end up as
            // index.end().
            auto found = node ? index.find(*node) : index.end();
            if (found == index.end())
                return Status::Fail("element " + std::to_string(*number) + " names a node that does not exist");
            // Every node of a known element is looked up, so a triangle with an unknown node also
            // refuses the file. Only the first four are kept, as much as a linear tetrahedron
            // needs.
            if (n < 4) corners[size_t(n)] = found->second;
        }
        // Other known types are checked but not stored, second-order tetrahedra among them.
        if (*type == kGmshTetrahedron) mesh.tetrahedra.push_back(corners);
    }
    if (scan.NextToken() != "$EndElements")
        return Status::Fail("the element list does not end with $EndElements");
    return Status::Ok();
}

// Version 2.2 passes, 3.0 does not. Whatever follows these two words in the section is left to the
// caller's loop, which steps over words it does not know.
Status CheckGmshFormat(TextScanner& scan) {
    std::optional<double> version = ParseDouble(scan.NextToken());
    std::optional<int64_t> fileType = ParseInt(scan.NextToken());
    if (!version || *version < 2.0 || *version >= 3.0)
        return Status::Fail("only Gmsh mesh format version 2 is read");
    if (!fileType || *fileType != 0) return Status::Fail("only ASCII Gmsh files are read");
    return Status::Ok();
}

}  // namespace

Status ParseGmsh(std::string_view text, TetraMesh& mesh) {
    mesh = TetraMesh{};
    TetraMesh read;
    try {
        TextScanner scan(text);
        std::unordered_map<int64_t, uint32_t> index;
        bool formatSeen = false, nodesSeen = false, elementsSeen = false;
        for (std::string_view word = scan.NextToken(); !word.empty(); word = scan.NextToken()) {
            // The word is a view into the text, so the distance between the two ends is the number
            // of bytes after the section word. The section readers measure their counts against
            // it.
            size_t left = size_t(text.end() - word.end());
            if (word == "$MeshFormat") {
                if (Status s = CheckGmshFormat(scan); !s) return s;
                formatSeen = true;
            } else if (word == "$Nodes") {
                if (!formatSeen) return Status::Fail("the file has no $MeshFormat before its nodes");
                if (nodesSeen) return Status::Fail("the file has two $Nodes sections");
                if (Status s = ParseGmshNodes(scan, left, read, index); !s) return s;
                nodesSeen = true;
            } else if (word == "$Elements") {
                if (!nodesSeen) return Status::Fail("the elements come before the nodes");
                if (elementsSeen) return Status::Fail("the file has two $Elements sections");
                if (Status s = ParseGmshElements(scan, left, read, index); !s) return s;
                elementsSeen = true;
            }
        }
        if (!formatSeen) return Status::Fail("this is not a Gmsh mesh file ($MeshFormat is missing)");
        // This also catches a file without a node or element section, since tetrahedra are stored
        // nowhere else.
        if (read.tetrahedra.empty()) return Status::Fail("the mesh holds no tetrahedron");
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory for this mesh");
    }
    mesh = std::move(read);
    return Status::Ok();
}

Status ParseZ88(std::string_view text, TetraMesh& mesh) {
    mesh = TetraMesh{};
    TetraMesh read;
    try {
        TextScanner scan(text);
        std::optional<int64_t> header[5];
        // Eight header words are consumed in all. Of the five parsed here only the second and
        // third have to be valid; the others may be anything, but they must be present to keep the
        // following reads in step.
        for (auto& value : header) value = ParseInt(scan.NextToken());
        for (int w = 0; w < 3; ++w) scan.NextToken();
        if (!header[1] || !header[2]) return Status::Fail("the Z88 header lacks its node and element counts");
        const size_t left = text.size();
        // A node line has five words, an element line twelve.
        if (*header[1] < 1 || *header[2] < 1) return Status::Fail("the Z88 file holds no node or no element");
        // A word and its separator take at least 2 bytes, hence 10 per node and 24 per element. A
        // text of 2400 bytes can thus announce at most 100 elements.
        if (uint64_t(*header[1]) > left / 10) return Status::Fail("the Z88 node count is larger than the file");
        if (uint64_t(*header[2]) > left / 24) return Status::Fail("the Z88 element count is larger than the file");
        const int64_t fileNodes = *header[1], elements = *header[2];

        std::vector<Vec3> nodes;
        nodes.reserve(size_t(fileNodes));
        for (int64_t n = 0; n < fileNodes; ++n) {
            // Both leading integers must parse but are not used: the node's place in the list
            // decides its number.
            if (!ParseInt(scan.NextToken()) || !ParseInt(scan.NextToken()))
                return Status::Fail("Z88 node line " + std::to_string(n + 1) + " is malformed");
            std::optional<Vec3> p = ParsePoint(scan);
            if (!p) return Status::Fail("Z88 node " + std::to_string(n + 1) + " has a malformed or non-finite coordinate");
            nodes.push_back(*p);
        }
        uint32_t cornerNodes = 0;
        read.tetrahedra.reserve(size_t(elements));
        for (int64_t e = 0; e < elements; ++e) {
            if (!ParseInt(scan.NextToken()) || !ParseInt(scan.NextToken()))
                return Status::Fail("Z88 element " + std::to_string(e + 1) + " is malformed");
            std::array<uint32_t, 4> corners{};
            for (int n = 0; n < 10; ++n) {
                std::optional<int64_t> node = ParseInt(scan.NextToken());
                if (!node) return Status::Fail("Z88 element " + std::to_string(e + 1) + " is cut short or malformed");
                // All ten nodes are checked against the range, although only the first four become
                // corners.
                if (*node < 1 || *node > fileNodes)
                    return Status::Fail("Z88 element " + std::to_string(e + 1) + " names a node outside 1.." +
                                        std::to_string(fileNodes));
                if (n < 4) {
                    corners[size_t(n)] = uint32_t(*node - 1);
                    // The highest corner number, counted from 1, is also the number of nodes to
                    // keep. Corners 1, 2, 3 and 7 keep seven nodes, and the stored index 6 is the
                    // last valid one. It cannot exceed fileNodes, so the resize below only
                    // shortens the list.
                    cornerNodes = std::max(cornerNodes, uint32_t(*node));
                }
            }
            read.tetrahedra.push_back(corners);
        }
        // Only the corner nodes belong to the linear mesh; they come first.
        nodes.resize(cornerNodes);
        read.nodes = std::move(nodes);
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory for this mesh");
    }
    mesh = std::move(read);
    return Status::Ok();
}

}  // namespace norvanta
