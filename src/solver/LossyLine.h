#pragma once
// A transmission line cut into cells one time step long, through which a forward and a
// backward wave move one cell per step, with series and shunt losses at the cell boundaries:
// a skin-effect ladder in series and a frequency-dependent shunt loss. The owning line
// element sets the parameters, builds the line when a run starts, writes the waves entering
// at both ends at every accepted point and reads the waves arriving there. Used by the run's
// thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

class CCalc;
class CCmp;
class CTran;

class CLossyLine {
public:
    explicit CLossyLine(CCmp* owner = nullptr) : component(owner) {}
    virtual ~CLossyLine();
    CLossyLine(const CLossyLine&) = delete;
    CLossyLine& operator=(const CLossyLine&) = delete;

    // The analysis whose memory statistic counts the line; memory already held moves from the
    // old analysis to the new one. Null: no counting.
    void SetAnalysis(CTran* tran);
    CTran* Analysis() const { return m_analysis; }

    // Sizes and allocates the line for the parameters and the run's step. On failure the
    // owner's error is set ("t <= 0.0", "step <= 0.0", "No enough memory"), nothing is held
    // and false is returned.
    bool CreateLine(CCalc* calc);
    // Moves the waves on to time t, entering va at the near end and vb at the far end. At
    // t <= 0 every cell takes the two values: the steady state of the ends.
    void WriteLineDelay(double t, double va, double vb);
    // The forward wave arriving at the far end and the backward one arriving at the near end;
    // 0 without cells.
    void GetLine(double* far, double* near) const;
    void ClearLine();

    int Cells() const { return m_cells; }
    int SectionCount() const { return m_section_count; }
    bool Dielectric() const { return m_dielectric; }
    std::uint64_t Bytes() const { return m_bytes; }

    CCmp* component;
    double delay = 0.0;                                  // "t", s
    double z0 = 50.0;                                    // "z0", Ohm
    double r = 0.0;                                      // "r", Ohm per ns of delay
    double G = 0.0;                                      // "G", 1/Ohm per ns of delay
    double fr = std::numeric_limits<double>::infinity(); // "fr", MHz; infinite: no skin effect
    double fG = std::numeric_limits<double>::infinity(); // "fG", MHz; infinite: no shunt loss
                                                         // over frequency

    // The most cells a line may have: the cell index is an int.
    static constexpr std::int64_t kMaxCells = std::numeric_limits<int>::max();

private:
    struct SCell {
        double forward = 0.0;
        double backward = 0.0;
    };
    // One R-L pair of the skin-effect ladder with its companion resistance a and the update
    // factor b of its inductor currents h, one per boundary.
    struct SSection {
        std::vector<double> h;
        double L = 0.0;
        double R = 0.0;
        double a = 0.0;
        double b = 0.0;
    };

    bool Allocate(double step);
    void Shift(double va, double vb);

    CTran* m_analysis = nullptr;
    std::uint64_t m_bytes = 0;
    int m_cells = 0;
    double m_step = 0.0;
    std::vector<SCell> m_cell;
    double m_next_shift = 0.0;
    double m_r1 = 0.0;
    double m_g1 = 0.0;
    std::array<SSection, 4> m_sections;
    int m_section_count = 0;
    double m_rs = 0.0;
    double m_A = 0.0;
    double m_B = 0.0;
    double m_C = 0.0;
    bool m_dielectric = false;
    std::vector<double> m_p;
    std::vector<double> m_s;
    double m_D = 0.0;
};
