#include "hrir/NetcdfDataset.h"

#include <algorithm>

namespace orvalune
{
NetcdfDataset::~NetcdfDataset()
{
    if (isOpen)
        nc_close (ncid);
}

int NetcdfDataset::open (const std::string& path)
{
    int newId = 0;
    const int status = nc_open (path.c_str(), NC_NOWRITE, &newId);
    if (status != NC_NOERR)
        return status;
    ncid = newId;
    isOpen = true;
    return NC_NOERR;
}

bool NetcdfDataset::close()
{
    isOpen = false;
    return nc_close (ncid) == NC_NOERR;
}

NetcdfDataset::Lookup NetcdfDataset::findVariable (const char* name, Variable& variable) const
{
    if (nc_inq_varid (ncid, name, &variable.id) != NC_NOERR)
        return Lookup::missing;
    if (nc_inq_vartype (ncid, variable.id, &variable.type) != NC_NOERR
        || nc_inq_varndims (ncid, variable.id, &variable.dimensionCount) != NC_NOERR)
        return Lookup::unreadable;
    return Lookup::found;
}

bool NetcdfDataset::readShape (Variable& variable) const
{
    const auto count = (std::size_t) variable.dimensionCount;
    variable.dimensions.assign (count, -1);
    variable.lengths.assign (count, 0);
    if (count > 0 && nc_inq_vardimid (ncid, variable.id, variable.dimensions.data()) != NC_NOERR)
        return false;
    for (std::size_t d = 0; d < count; ++d)
        if (nc_inq_dimlen (ncid, variable.dimensions[d], &variable.lengths[d]) != NC_NOERR)
            return false;
    return true;
}

NetcdfDataset::Lookup NetcdfDataset::readText (int varid, const char* name, std::size_t maxLength, std::string& text) const
{
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_atttype (ncid, varid, name, &type) != NC_NOERR)
        return Lookup::missing;
    if (type != NC_CHAR)
        return Lookup::notText;
    if (nc_inq_attlen (ncid, varid, name, &length) != NC_NOERR)
        return Lookup::unreadable;
    if (length > maxLength)
        return Lookup::tooLong;
    text.assign (length, '\0');
    if (nc_get_att_text (ncid, varid, name, text.data()) != NC_NOERR)
        return Lookup::unreadable;
    text.resize (std::min (length, text.find ('\0')));
    return Lookup::found;
}
} // namespace orvalune
