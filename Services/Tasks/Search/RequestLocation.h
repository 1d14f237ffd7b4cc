#pragma once

#include <optional>
#include <string>

namespace lumora {

// The location part of a request object (search or print): where the
// request is made from, and how its query or form text carries it.
class RequestLocation {
public:
    const std::optional<double>& latitude() const { return latitude_; }
    void setLatitude(std::optional<double> value) { latitude_ = value; }
    const std::optional<double>& longitude() const { return longitude_; }
    void setLongitude(std::optional<double> value) { longitude_ = value; }
    // Accuracy of the location.
    const std::optional<double>& accuracy() const { return accuracy_; }
    void setAccuracy(std::optional<double> value) { accuracy_ = value; }

    // With both coordinates present: `separator`, then
    // "latitude=%f&longitude=%f" (each value first narrowed to single
    // precision, then written with six decimals, whatever the process
    // locale), then "&accuracy=%d" with the accuracy's integer value when
    // there is one. Nothing without both coordinates.
    void appendLocation(std::string& out, const char* separator) const;

    // The integer value of a number as "%d" of its integer value prints it:
    // truncated toward zero, saturated at the int range, 0 for NaN.
    static int integerValue(double value);

protected:
    RequestLocation() = default;
    ~RequestLocation() = default;
    RequestLocation(const RequestLocation&) = default;
    RequestLocation& operator=(const RequestLocation&) = default;

private:
    std::optional<double> latitude_;
    std::optional<double> longitude_;
    std::optional<double> accuracy_;
};

}  // namespace lumora
