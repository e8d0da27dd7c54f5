// The flow state as comma-separated text: two title lines, the header of
// the chosen columns, then one line per cell inside a region, with an empty
// line after every run of the innermost loop.
#include <string>

#include "files/data.h"
#include "files/number_text.h"
#include "files/project_sections.h"
#include "model/result_frame.h"

namespace norvanta {
namespace {

// The values index the model's exportContents, so their order must match the order of those
// switches.
enum Content { kVelocity, kPressure, kTemperature, kDensity, kElements };

// Which loop asked for a cell. TurbulenceColumns varies its columns and spacing with it.
enum class Rows { AllNodes, XPlane, OtherPlane };

// Builds the whole text in memory. It keeps references to the model and the tables, so both must
// outlive it, and Write moves the text out, so one writer serves one export.
class CsvWriter {
public:
    CsvWriter(const Model& model, const SpeciesTables& tables) : m_(model), tables_(tables) {}

    std::string Write() {
        text_ += "Array of data: time=" + Number(ShownTime(m_)) + " [s]\n";
        text_ += "Mesh Number: X = " + std::to_string(m_.cellCount[0] - 7) + ", Y = " +
                 std::to_string(m_.cellCount[1] - 7) + ", Z = " + std::to_string(m_.cellCount[2] - 7) + "\n";
        Header();
        // Without a fluid grid the text ends after the header, which is still a valid result and
        // not a failure.
        if (m_.fluidGrid.allocated()) (m_.exportNodes == 1 ? SectionRows() : AllRows());
        return std::move(text_);
    }

private:
    static std::string Number(double v) { return FormatScientific(v); }
    bool On(Content c) const { return m_.exportContents[c]; }
    // The electric and species columns need both the user's choice and a plasma model. Header and
    // Cell ask the same function, so titles and values appear together.
    bool Elements() const { return On(kElements) && m_.plasma; }
    bool Turbulence() const { return m_.turbulenceModel == 1; }

    // value then the separator
    void Put(double v, const char* after) { text_ += Number(v) + after; }

    void Header() {
        text_ += "Position [m] (X, Y, Z),";
        if (On(kVelocity)) text_ += "Velocity [m/s] (Vx, Vy, Vz), ";
        if (On(kPressure)) text_ += "Pressure [Pa],";
        if (On(kTemperature)) text_ += "Temperature [K],";
        if (On(kDensity)) text_ += "Density [kg/m3],";
        if (Elements()) {
            text_ += "Volt [V], Electromagnetic field [V/m] (Ex,Ey,Ez),  [A/m] (Bx,By,Bz), Species [mol/cm3]";
            // Stops at the shorter of the species count and the table, so no name is read past its
            // end.
            for (int s = 0; s < m_.speciesCount && size_t(s) < tables_.species.size(); ++s)
                text_ += std::string(tables_.species[size_t(s)].name.data()) + ", ";
        }
        if (Turbulence()) text_ += "k, epsiron, y(distance from wall), y+,";
        text_ += "\n";
    }

    // The third index runs fastest. The empty line follows each run even when Cell skipped all of
    // its cells.
    void AllRows() {
        const CellCounts n = m_.fluidGrid.counts();
        for (int i = 0; i < n[0]; ++i)
            for (int j = 0; j < n[1]; ++j) {
                for (int k = 0; k < n[2]; ++k) Cell(i, j, k, Rows::AllNodes);
                text_ += "\n";
            }
    }

    // Writes up to three sections one after another, so a cell where two chosen planes cross
    // appears once in each.
    void SectionRows() {
        const CellCounts n = m_.fluidGrid.counts();
        for (size_t plane = 0; plane < 3; ++plane) {
            const int slice = m_.sliceIndex[plane];
            // A plane that is switched off, or whose slice lies outside the grid, is passed over.
            // The in-plane axes (u, v) are (1, 2) for plane 0, (0, 2) for plane 1 and (0, 1) for
            // plane 2.
            if (!m_.sectionArrows[plane] || slice < 0 || slice >= n[plane]) continue;
            // The plane's two in-plane axes, outer first.
            const size_t u = plane == 0 ? 1 : 0, v = plane == 2 ? 1 : 2;
            for (int a = 0; a < n[u]; ++a) {
                for (int b = 0; b < n[v]; ++b) {
                    std::array<int, 3> at{};
                    at[plane] = slice;
                    at[u] = a;
                    at[v] = b;
                    Cell(at[0], at[1], at[2], plane == 0 ? Rows::XPlane : Rows::OtherPlane);
                }
                text_ += "\n";
            }
        }
    }

    void Cell(int i, int j, int k, Rows rows) {
        const FluidCell& c = m_.fluidGrid(i, j, k);
        if (c.regionId == 0) return;
        text_ += Number(c.centre[0]) + ", " + Number(c.centre[1]) + ", " + Number(c.centre[2]) + ",   ";
        if (On(kVelocity)) {
            Put(c.velocity[0], ", ");
            Put(c.velocity[1], ", ");
            Put(c.velocity[2], ",    ");
        }
        // The column is in Pa. Without compressibility the stored value is multiplied by the
        // density first: 2 at a density of 1000 is written as 2000.
        if (On(kPressure)) Put(m_.compressible ? c.pressure : c.density * c.pressure, ",    ");
        if (On(kTemperature)) Put(c.temperature, ",    ");
        if (On(kDensity)) Put(c.density, ",    ");
        if (Elements()) FieldColumns(i, j, k);
        if (Turbulence()) TurbulenceColumns(c, rows);
        text_ += "\n";
    }

    void FieldColumns(int i, int j, int k) {
        // The field grid is indexed with the fluid cell's indices, so it is used only when both
        // grids have equal counts. Otherwise an empty cell stands in and the row keeps its number
        // of columns.
        const bool field = m_.fieldGridAllocated && m_.fieldGrid.counts() == m_.fluidGrid.counts();
        static const FieldCell none{};
        const FieldCell& f = field ? m_.fieldGrid(i, j, k) : none;
        Put(f.potential, ", ");
        for (const Vec3* v : {&f.electricField, &f.magneticField})
            for (double component : *v) Put(component, ", ");
        for (int s = 0; s < m_.speciesCount && size_t(s) < std::size(f.concentration); ++s)
            Put(f.concentration[s], ", ");
    }

    // Wall distance times friction velocity over the viscosity of the cell's material: 0.001 *
    // 0.05 / 1e-6 gives 50. The row is tested against the table before it is read.
    double YPlus(const FluidCell& c) const {
        const size_t row = size_t(c.materialRow);
        const double viscosity = row < m_.materials.size() ? m_.materials[row].viscosity : 0;
        return c.wallDistance * c.frictionVelocity / viscosity;
    }

    // The number of columns varies by cell. Without large-eddy simulation, fluid cells get energy
    // and dissipation, and those near a wall also get the distance and y+.
    void TurbulenceColumns(const FluidCell& c, Rows rows) {
        const bool fluid = c.materialRow >= 1;
        auto energy = [&] {
            Put(c.turbulentEnergy, ", ");
            Put(c.dissipationRate, ",    ");
        };
        auto wall = [&](bool spaced) {
            if (spaced) text_ += " ";
            Put(c.wallDistance, ",    ");
        };
        if (m_.largeEddySimulation) {
            // With large-eddy simulation only cells near a wall get these columns. A solid one
            // among them is written in the all-nodes export, without y+, and left out of the
            // sections.
            if (!c.nearWall || (rows != Rows::AllNodes && !fluid)) return;
            energy();
            wall(false);
            if (fluid) Put(YPlus(c), ",    ");
            return;
        }
        if (!fluid) return;
        energy();
        if (c.nearWall) {
            wall(rows == Rows::XPlane);
            Put(YPlus(c), ",    ");
        }
    }

    const Model& m_;
    const SpeciesTables& tables_;
    std::string text_;
};

}  // namespace

// The text is complete before the file is written, so running out of memory while building it
// creates no partial file. Both kinds of failure return the same message.
Status Data::Export(const Model& model, const SpeciesTables& tables, const std::string& path) {
    std::string text;
    try {
        text = CsvWriter(model, tables).Write();
    } catch (const std::bad_alloc&) {
        return Status::Fail("Can not write the file " + path + ".");
    }
    if (!WriteNewFile(path, text)) return Status::Fail("Can not write the file " + path + ".");
    return Status::Ok();
}

}  // namespace norvanta
