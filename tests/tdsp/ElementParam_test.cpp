#include "tdsp/element/AnyElementParam.h"
#include "tdsp/element/ParamValue.h"
#include "tdsp/util/checked_value.h"
#include "tdsp/util/value_range.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using DSP::ElementThreadID;

// A parameter implementation that keeps one value per side and counts its destruction.
template <typename Base, typename T>
class FakeImpl : public Base {
public:
    FakeImpl(int& destroyed, T defaultValue, value_range<T> range) : m_destroyed(destroyed), m_default(defaultValue), m_range(range)
    {
        m_values[0] = m_values[1] = defaultValue;
        m_info.SetUnit("dB");
    }
    ~FakeImpl() override { ++m_destroyed; }
    T GetValue(ElementThreadID side) const override { return m_values[static_cast<int>(side)]; }
    void SetValue(ElementThreadID side, const T& value, DSP::ParamValueSource source) override
    {
        m_values[static_cast<int>(side)] = value;
        lastSource = source;
    }
    value_range<T> GetRange() const override { return m_range; }
    T GetDefaultValue() const override { return m_default; }
    const DSP::ElementParamInfo& GetInfo() const override { return m_info; }
    void NoticeA(std::int32_t) override {}
    void NoticeB(std::int32_t) override {}
    DSP::ElementDispatcher* GetOwner() const override { return nullptr; }
    String GetID() const override { return "fake"; }

    DSP::ParamValueSource lastSource;

private:
    int& m_destroyed;
    T m_default;
    value_range<T> m_range;
    T m_values[2];
    DSP::ElementParamInfo m_info;
};

class FakeEnumImpl : public FakeImpl<DSP::ElementParamEnumImplBase, unsigned int> {
public:
    using FakeImpl::FakeImpl;
    String GetValueText(unsigned int value) const override { return value == 2 ? "Two" : ""; }
};

TEST(ValueRange, EmptinessWidthUnionContainmentAndEquality)
{
    const value_range<float> none;
    EXPECT_EQ(none.minimum, 1.0f);
    EXPECT_EQ(none.maximum, 0.0f);
    EXPECT_FALSE(none.nonEmpty());
    EXPECT_EQ(none.width(), 0.0f);
    EXPECT_FALSE(value_range<bool>().nonEmpty());
    EXPECT_TRUE(value_range<bool>().minimum);
    EXPECT_EQ(value_range<unsigned int>(3, 7).width(), 4u);
    EXPECT_TRUE(value_range<float>(2.0f, 2.0f).nonEmpty());

    // All empty ranges are equal; non-empty ones compare bound by bound.
    EXPECT_EQ(value_range<float>(5.0f, -5.0f), none);
    EXPECT_NE(value_range<float>(0.0f, 1.0f), none);
    EXPECT_NE(value_range<float>(0.0f, 1.0f), value_range<float>(0.0f, 2.0f));

    struct UnionCase {
        value_range<float> a, b, expected;
    };
    for (const UnionCase& c : {UnionCase{none, {1.0f, 2.0f}, {1.0f, 2.0f}}, UnionCase{{1.0f, 2.0f}, none, {1.0f, 2.0f}},
                               UnionCase{{1.0f, 2.0f}, {-1.0f, 1.5f}, {-1.0f, 2.0f}},
                               UnionCase{{1.0f, 2.0f}, {3.0f, 4.0f}, {1.0f, 4.0f}}}) {
        value_range<float> r = c.a;
        r.unite(c.b);
        EXPECT_EQ(r.minimum, c.expected.minimum);
        EXPECT_EQ(r.maximum, c.expected.maximum);
    }

    struct ContainCase {
        value_range<float> outer, inner;
        bool contains;
    };
    for (const ContainCase& c : {ContainCase{{0.0f, 1.0f}, none, true}, ContainCase{none, none, true},
                                 ContainCase{none, {0.0f, 1.0f}, false}, ContainCase{{0.0f, 1.0f}, {0.0f, 1.0f}, true},
                                 ContainCase{{0.0f, 1.0f}, {0.5f, 1.5f}, false}})
        EXPECT_EQ(c.outer.contains(c.inner), c.contains) << c.outer.minimum << ".." << c.outer.maximum;

    const value_range<float> narrowed(value_range<double>(0.1, 2.5));
    EXPECT_EQ(narrowed.minimum, 0.1f);
    EXPECT_EQ(narrowed.maximum, 2.5f);
}

TEST(ParamValueAndDetails, TypedAccessAndDefaults)
{
    const DSP::ParamValue f(0.5f), b(true), u(7u);
    EXPECT_EQ(f.which(), 0);
    EXPECT_EQ(b.which(), 1);
    EXPECT_EQ(u.which(), 2);
    ASSERT_NE(boost::get<float>(&f), nullptr);
    EXPECT_EQ(*boost::get<float>(&f), 0.5f);
    // Nothing converts between alternatives.
    EXPECT_EQ(boost::get<unsigned int>(&f), nullptr);
    EXPECT_EQ(boost::get<float>(&u), nullptr);
    EXPECT_EQ(boost::get<bool>(&u), nullptr);

    DSP::ElementParamInfo info;
    EXPECT_EQ(info.GetKindCode(), 0);
    EXPECT_EQ(info.GetUnit(), String());
    EXPECT_FALSE(info.GetFlag());
    EXPECT_EQ(info.GetNumber(), 25);
    EXPECT_EQ(info.GetAttachment(), nullptr);
    info.SetUnit("LUFS");
    info.SetUnit(info.GetUnit());
    EXPECT_EQ(info.GetUnit(), String("LUFS"));
    info.SetFlag();
    EXPECT_TRUE(info.GetFlag());

    checked_value<float> unset;
    EXPECT_FALSE(unset.has_value());
    checked_value<float> set(2.0f);
    EXPECT_TRUE(set.has_value());
    EXPECT_EQ(*set, 2.0f);
}

TEST(ElementParam, EmptyHandlesAnswerFallbacks)
{
    const DSP::ElementParam<float> empty;
    EXPECT_EQ(empty.GetValue(ElementThreadID::Controller), 0.0f);
    EXPECT_EQ(empty.GetDefaultValue(), 0.0f);
    EXPECT_FALSE(empty.GetRange().nonEmpty());
    EXPECT_EQ(empty.GetRange().minimum, 1.0f);
    EXPECT_EQ(empty.GetRange().maximum, 0.0f);
    empty.SetValue(ElementThreadID::Audio, 3.0f, {});
    EXPECT_EQ(empty.GetValue(ElementThreadID::Audio), 0.0f);
    EXPECT_EQ(empty.GetImpl(), nullptr);
    EXPECT_EQ(empty.GetInfo().GetNumber(), 25);
    // Every empty handle of one type shares one fallback record.
    EXPECT_EQ(&empty.GetInfo(), &DSP::ElementParam<float>().GetInfo());

    const DSP::ElementParam<bool> emptyBool;
    EXPECT_FALSE(emptyBool.GetValue(ElementThreadID::Audio));
    EXPECT_FALSE(emptyBool.GetDefaultValue());

    const DSP::ElementParamEnum emptyEnum;
    EXPECT_EQ(emptyEnum.GetRange().minimum, 1u);
    EXPECT_EQ(emptyEnum.GetRange().maximum, 0u);
    EXPECT_EQ(emptyEnum.GetValueText(0), String());
    EXPECT_EQ(emptyEnum.GetValueText(2), String());
    EXPECT_EQ(emptyEnum.GetValue(ElementThreadID::Controller), 0u);
    EXPECT_EQ(emptyEnum.GetImpl(), nullptr);
}

TEST(ElementParam, CopiesShareOneImplementationThatDiesWithTheLastShare)
{
    int destroyed = 0;
    {
        auto impl = std::make_shared<FakeImpl<DSP::ElementParamImplBase<float>, float>>(destroyed, 0.25f,
                                                                                        value_range<float>(0.0f, 1.0f));
        DSP::ElementParam<float> a(impl);
        impl.reset();
        DSP::ElementParam<float> b(a);
        const DSP::ParamValueSource source{1, ElementThreadID::Controller};
        b.SetValue(ElementThreadID::Controller, 0.75f, source);
        EXPECT_EQ(a.GetValue(ElementThreadID::Controller), 0.75f);
        EXPECT_EQ(a.GetValue(ElementThreadID::Audio), 0.25f);
        EXPECT_EQ(a.GetDefaultValue(), 0.25f);
        EXPECT_EQ(a.GetRange(), value_range<float>(0.0f, 1.0f));
        EXPECT_EQ(a.GetInfo().GetUnit(), String("dB"));
        EXPECT_EQ(a.GetImpl(), b.GetImpl());

        auto* held = a.GetImpl();
        a = a;
        EXPECT_EQ(a.GetImpl(), held);
        EXPECT_EQ(a.GetValue(ElementThreadID::Controller), 0.75f);

        a = DSP::ElementParam<float>();
        EXPECT_EQ(destroyed, 0);
        b = a;
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ElementParam, EnumCopyOutlivesItsOriginWithBothReferences)
{
    int destroyed = 0;
    auto copy = std::make_unique<DSP::ElementParamEnum>();
    {
        DSP::ElementParamEnum original(std::make_shared<FakeEnumImpl>(destroyed, 1u, value_range<unsigned int>(0, 3)));
        *copy = original;
        EXPECT_EQ(static_cast<const void*>(copy->GetImpl()), static_cast<const void*>(copy->GetEnumImpl()));
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(copy->GetValueText(2), String("Two"));
    EXPECT_EQ(copy->GetValueText(1), String());
    EXPECT_EQ(copy->GetDefaultValue(), 1u);
    EXPECT_EQ(copy->GetRange().maximum, 3u);
    *copy = *copy;
    EXPECT_EQ(copy->GetValueText(2), String("Two"));
    copy.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(AnyElementParam, HoldsOneKindAndAssignsAcrossKinds)
{
    int destroyed = 0;
    DSP::AnyElementParam any;
    EXPECT_EQ(any.which(), DSP::kFloatParam);
    ASSERT_NE(boost::get<DSP::ElementParam<float>>(&any), nullptr);
    EXPECT_EQ(boost::get<DSP::ElementParam<float>>(&any)->GetImpl(), nullptr);
    EXPECT_EQ(boost::get<DSP::ElementParamEnum>(&any), nullptr);

    const DSP::AnyElementParam enumParam(
        DSP::ElementParamEnum(std::make_shared<FakeEnumImpl>(destroyed, 2u, value_range<unsigned int>(0, 3))));
    any = enumParam;
    EXPECT_EQ(any.which(), DSP::kEnumParam);
    EXPECT_EQ(boost::get<DSP::ElementParam<float>>(&any), nullptr);
    EXPECT_EQ(boost::get<DSP::ElementParamEnum>(any).GetValueText(2), String("Two"));
    // A typed lookup of the wrong kind raises.
    EXPECT_THROW(boost::get<DSP::ElementParam<bool>>(any), boost::bad_get);

    any = DSP::AnyElementParam(DSP::ElementParam<bool>());
    EXPECT_EQ(any.which(), DSP::kBoolParam);
    EXPECT_EQ(destroyed, 0);
}

TEST(ElementParamMap, LookupsAreExact)
{
    DSP::ElementParamMap map;
    map["Threshold"] = DSP::ElementParam<float>();
    map["Th"] = DSP::ElementParam<bool>();
    EXPECT_EQ(map.count("threshold"), 0u);
    EXPECT_EQ(map.count("Threshold "), 0u);
    EXPECT_EQ(map.find("Threshold")->second.which(), DSP::kFloatParam);
    // Bytes first, then length: the prefix sorts first.
    EXPECT_EQ(map.begin()->first, String("Th"));
}

} // namespace
